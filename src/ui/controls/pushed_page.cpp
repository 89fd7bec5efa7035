/*
 * Stacks an optional banner, a three-column bar, a hairline and the body in one column. The bar's
 * outer columns hold the back control and the trailing action, and the middle one holds the title.
 * The back control only emits a signal, and setTitle can replace the title later.
 */
#include "ui/controls/pushed_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/hairline.h"
#include "ui/controls/icon_action.h"
#include "ui/controls/selectable.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/text_action.h"

PushedPage::PushedPage(const Options& options, QWidget* parent) : QWidget(parent), m_body(options.body) {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("pushed-page-bar"));
  auto* grid = new QGridLayout(bar);
  grid->setContentsMargins(8, 6, 8, 6);
  grid->setHorizontalSpacing(8);

  auto* back = new TextAction(TextAction::Options{
      .label = options.previousTitle,
      .icon = IconGlyph::ArrowBack,
      .onPressed = [this] { emit backRequested(); },
  });
  back->setObjectName(QStringLiteral("back"));
  back->setAccessibleName(QStringLiteral("Back to ") + options.previousTitle);
  back->setShortcut(QKeySequence::Back);

  auto* title = m_title =
      new StyledLabel(options.title, StyledLabel::Options{.role = TextRole::Headline, .elide = true});
  title->setObjectName(QStringLiteral("pushed-page-title"));
  title->setAlignment(Qt::AlignCenter);

  // The title stays centred on the bar whatever the widths of the controls on either side.
  grid->addWidget(back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  grid->addWidget(title, 0, 1);
  // The slot is added even without a trailing action, so the third column always has an item.
  auto* trailingSlot = new QWidget;
  auto* trailingRow = new QHBoxLayout(trailingSlot);
  trailingRow->setContentsMargins(0, 0, 0, 0);
  trailingRow->addStretch(1);
  if (options.trailing) trailingRow->addWidget(options.trailing);
  grid->addWidget(trailingSlot, 0, 2);
  // Both side columns get the wider control's width as their minimum: a back control of 120 and an
  // action of 32 reserve 120 on each side.
  const int side =
      qMax(back->sizeHint().width(), options.trailing ? options.trailing->sizeHint().width() : 0);
  grid->setColumnMinimumWidth(0, qMin(side, 200));
  grid->setColumnMinimumWidth(2, qMin(side, 200));
  grid->setColumnStretch(1, 1);
  // The same limit of 200 as the column minimums; a long previous title would otherwise widen the
  // left column alone and push the title off centre.
  back->setMaximumWidth(200);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (options.banner) column->addWidget(options.banner);
  column->addWidget(bar);
  column->addWidget(new Hairline);
  // The only item with a stretch, so the body takes the height that the bar leaves.
  column->addWidget(new Selectable(m_body), 1);
}

void PushedPage::setTitle(const QString& title) {
  m_title->setStyledText(title);
}

QString PushedPage::title() const {
  return m_title->text();
}
