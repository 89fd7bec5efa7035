/*
 * Lets the operator choose a base package and add-ons for a device and give a reason. The
 * constructor turns the package list into rows; m_base and m_addons hold the selection, the rows'
 * callbacks change it, and the getters read it once the dialog is done. The rest of the
 * constructor fits the rows to the screen.
 */
#include "ui/screens/device/dialogs/package_dialog.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/controls/app_text_field.h"
#include "ui/controls/check_row.h"
#include "ui/controls/choice_row.h"
#include "ui/controls/tile_group.h"
#include "ui/format/format.h"

namespace pb = varnet::activation::v1;

// The selection starts from the device's own packages, not from the list. With add-ons a and b but
// only a listed, b has no row that could remove it, so clearing a still leaves b in the result.
PackageDialog::PackageDialog(const QList<pb::Package>& packages, const QString& basePackage,
                             const QStringList& addons, QWidget* parent)
    : AlertDialog(Options{.title = QStringLiteral("Change package"), .confirmLabel = QStringLiteral("Apply")},
                  parent),
      m_base(basePackage),
      m_addons(addons.begin(), addons.end()) {
  setObjectName(QStringLiteral("package-dialog"));

  // As on the activate form: a group per kind under its header, each package with its channels.
  auto* bases = new TileGroup(TileGroup::Options{.header = QStringLiteral("Base package")});
  auto* extras = new TileGroup(TileGroup::Options{.header = QStringLiteral("Add-ons")});
  for (const pb::Package& package : packages) {
    const QString id = text(package.id());
    QStringList bundles;
    for (const std::string& bundle : package.bundles()) bundles.append(text(bundle));
    const QString channels = bundles.join(QStringLiteral(", "));
    // The kind is compared exactly, case included; a package that matches neither branch gets no
    // row.
    if (package.kind() == "base") {
      auto* row = new ChoiceRow(ChoiceRow::Options{.value = id,
                                                   .groupValue = m_base,
                                                   .onSelected =
                                                       [this](const QVariant& value) {
                                                         m_base = value.toString();
                                                         // The callback reads m_baseRows when a row is
                                                         // chosen, not when it is built, so it also reaches
                                                         // rows added later in the loop. Every row must get
                                                         // the new group value, or the earlier choice would
                                                         // stay marked.
                                                         for (ChoiceRow* other : m_baseRows)
                                                           other->setGroupValue(m_base);
                                                       },
                                                   .title = text(package.label()),
                                                   .subtitle = channels});
      row->setObjectName(QStringLiteral("package-base-") + id);
      bases->addTile(row);
      m_baseRows.append(row);
    } else if (package.kind() == "addon") {
      auto* row = new CheckRow(CheckRow::Options{
          .title = text(package.label()), .subtitle = channels, .value = m_addons.contains(id)});
      // Updates the set first and then writes the state back to the row, so that the two agree.
      row->setOnChanged([this, row, id](bool checked) {
        if (checked)
          m_addons.insert(id);
        else
          m_addons.remove(id);
        row->setValue(checked);
      });
      row->setObjectName(QStringLiteral("package-addon-") + id);
      extras->addTile(row);
    }
  }

  auto* choices = new QWidget;
  choices->setObjectName(QStringLiteral("package-choices"));
  auto* column = new QVBoxLayout(choices);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  if (bases->tileCount() > 0) column->addWidget(bases);
  if (extras->tileCount() > 0) column->addWidget(extras);
  // A group without tiles was not added to the column and so has no parent that would free it.
  if (bases->tileCount() == 0) delete bases;
  if (extras->tileCount() == 0) delete extras;

  // The choices take the height they need, so the dialog grows with them; only a list taller than
  // most of the screen scrolls, and then within that height, the reason and the actions in view.
  const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
  // Two thirds of the usable height, multiplied before dividing to keep the integer precise: 1000
  // gives 666, while 1000 / 3 * 2 would give 666 only by chance of rounding and 1001 shows the
  // same floor. Without a screen, 600 is used.
  const int room = screen ? screen->availableGeometry().height() * 2 / 3 : 600;
  // The size hint is meaningful only now that the groups are in the column.
  if (choices->sizeHint().height() <= room) {
    body()->addWidget(choices);
  } else {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("package-choices-scroll"));
    // The choices take the focus, not the column around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(choices);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which turns the widget's background filling on; set earlier, it would
    // be undone and the choices would paint over the dialog's background.
    choices->setAutoFillBackground(false);
    scroll->setMinimumHeight(room);
    body()->addWidget(scroll);
  }

  m_reason = new AppTextField(AppTextField::Options{.key = QStringLiteral("package-reason"),
                                                    .label = QStringLiteral("Reason (journal)")});
  body()->addWidget(m_reason);
}

// A QSet has no dependable order, so sorting makes equal selections yield equal lists.
QStringList PackageDialog::addons() const {
  QStringList sorted(m_addons.begin(), m_addons.end());
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// A reason of nothing but spaces comes out empty.
QString PackageDialog::reason() const {
  return m_reason->text().trimmed();
}
