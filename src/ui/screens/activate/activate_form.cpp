/*
 * Collects the input for an activation: pairing code, one base package, add-ons, label and
 * reference. The text fields share one FormGroup, through which check() validates them; the base
 * package is no text field, so check() tests it separately. The choices live in m_base and
 * m_addons, and the handlers write them back to the rows. Nothing is sent from here: the button
 * and the Return key call the caller's onSubmit, and the caller can then use check(), the getters
 * and setSubmitting.
 */
#include "ui/screens/activate/activate_form.h"

#include <algorithm>

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "ui/controls/app_card.h"
#include "ui/controls/app_text_field.h"
#include "ui/controls/check_row.h"
#include "ui/controls/choice_row.h"
#include "ui/controls/form_group.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tile_group.h"

namespace {

// A package without bundles gives an empty string, and so an empty subtitle.
QString bundlesOf(const varnet::activation::v1::Package& package) {
  QStringList bundles;
  for (const std::string& bundle : package.bundles()) bundles.append(QString::fromStdString(bundle));
  return bundles.join(QStringLiteral(", "));
}

// The fields become children of content when they join its layout. The card is returned without a
// parent and gets one when the caller adds it to a layout.
QWidget* fieldCard(std::initializer_list<QWidget*> fields) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  for (QWidget* field : fields) column->addWidget(field);
  return new AppCard(AppCard::Options{.child = content, .padding = QMargins(16, 14, 16, 14)});
}

}  // namespace

ActivateForm::ActivateForm(const Options& options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("activate-form"));
  // The group comes before the fields because each of them is handed it on construction.
  m_form = new FormGroup(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  static const QRegularExpression kSixDigits(QStringLiteral("^\\d{6}$"));
  // This filter works while typing and must let unfinished input through, while kSixDigits judges
  // the finished code: "123" can be typed but does not validate.
  auto* digitsOnly = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), this);
  m_code = new AppTextField(AppTextField::Options{
      .key = QStringLiteral("activate-code"),
      .label = QStringLiteral("Pairing code"),
      .placeholder = QStringLiteral("6 digits shown on the television"),
      .text = options.code,
      .prefixIcon = IconGlyph::Pin,
      .validator =
          [](const QString& text) {
            // An empty string means the input is valid; other text is the error to show.
            return kSixDigits.match(text.trimmed()).hasMatch() ? QString()
                                                               : QStringLiteral("enter the 6-digit code");
          },
      .monospace = true,
      .autofocus = options.focusCode,
      .inputHints = Qt::ImhDigitsOnly,
      .inputFilter = digitsOnly,
      .maxLength = 6,
      .form = m_form});
  column->addWidget(fieldCard({m_code}));

  addPackages(column, options.packages);

  addDetails(column, options.onSubmit);

  // The handlers in addDetails read m_submit although it is set only here. That works because they
  // run on a key press, after construction.
  m_submit = new PrimaryButton(PrimaryButton::Options{.label = QStringLiteral("Activate"),
                                                      .onPressed = options.onSubmit,
                                                      .icon = IconGlyph::Power,
                                                      .expand = true});
  m_submit->setObjectName(QStringLiteral("activate-submit"));
  column->addWidget(m_submit);
}

// Sorts the packages into two groups by kind, keeping their given order within each. A package of
// another kind gets no row.
void ActivateForm::addPackages(QVBoxLayout* column, const QList<Package>& packages) {
  QList<QWidget*> baseTiles;
  QList<QWidget*> addonTiles;
  for (const Package& package : packages) {
    const QString id = QString::fromStdString(package.id());
    const QString title = QString::fromStdString(package.label());
    if (package.kind() == "base") {
      auto* row = new ChoiceRow(
          ChoiceRow::Options{.value = id,
                             .groupValue = {},
                             .onSelected = [this](const QVariant& value) { chooseBase(value.toString()); },
                             .title = title,
                             .subtitle = bundlesOf(package)});
      row->setObjectName(QStringLiteral("activate-base-") + id);
      m_baseRows.append(row);
      baseTiles.append(row);
    } else if (package.kind() == "addon") {
      auto* row = new CheckRow(
          CheckRow::Options{.title = title, .subtitle = bundlesOf(package), .value = false, .onChanged = {}});
      row->setObjectName(QStringLiteral("activate-addon-") + id);
      // The handler is set after construction because it captures row, which does not exist while
      // its own options are being filled in.
      row->setOnChanged([this, row, id](bool checked) {
        // Removing before adding keeps an id in the list at most once, even if the row reports
        // checked twice in a row.
        m_addons.removeAll(id);
        if (checked) m_addons.append(id);
        row->setValue(checked);
      });
      m_addonRows.emplace(id, row);
      addonTiles.append(row);
    }
  }
  // The base group is added even when it has no tiles, as a base package is required; the add-on
  // group below is left out when empty.
  auto* baseGroup =
      new TileGroup(TileGroup::Options{.header = QStringLiteral("Base package"), .tiles = baseTiles});
  baseGroup->setObjectName(QStringLiteral("activate-base"));
  column->addWidget(baseGroup);
  m_baseError = new StyledLabel(QStringLiteral("choose a base package"),
                                StyledLabel::Options{.role = TextRole::Error, .wrap = true});
  m_baseError->setObjectName(QStringLiteral("activate-base-missing"));
  m_baseError->setContentsMargins(4, 0, 0, 12);
  // An explicit hide() lasts when the form itself is shown, so the error stays away until
  // showBaseMissing asks for it.
  m_baseError->hide();
  column->addWidget(m_baseError);
  if (!addonTiles.isEmpty()) {
    auto* addonGroup =
        new TileGroup(TileGroup::Options{.header = QStringLiteral("Add-ons"), .tiles = addonTiles});
    addonGroup->setObjectName(QStringLiteral("activate-addons"));
    column->addWidget(addonGroup);
  }
}

void ActivateForm::addDetails(QVBoxLayout* column, const std::function<void()>& onSubmit) {
  m_label = new AppTextField(AppTextField::Options{.key = QStringLiteral("activate-label"),
                                                   .label = QStringLiteral("Label"),
                                                   .placeholder = QStringLiteral("e.g. Living room Shield"),
                                                   .prefixIcon = IconGlyph::Label,
                                                   .validator =
                                                       [](const QString& text) {
                                                         // Trimmed just as label() does, so a label of spaces
                                                         // alone is refused and does not reach the caller as
                                                         // an empty string.
                                                         return text.trimmed().isEmpty()
                                                                    ? QStringLiteral("required")
                                                                    : QString();
                                                       },
                                                   // The last field a person must fill: Return there submits,
                                                   // as the reference after it is optional.
                                                   .onSubmit =
                                                       [this, submit = onSubmit] {
                                                         // Return does not pass through the button, so the
                                                         // busy state has to be checked here to keep a second
                                                         // submission from starting during the first. An
                                                         // empty onSubmit is skipped, as calling it would
                                                         // throw.
                                                         if (!m_submit->isBusy() && submit) submit();
                                                       },
                                                   .form = m_form});
  // No validator is given, so an empty reference does not hold up check().
  m_reference = new AppTextField(
      AppTextField::Options{.key = QStringLiteral("activate-reference"),
                            .label = QStringLiteral("Subscriber reference (optional)"),
                            .placeholder = QStringLiteral("your own opaque reference; no personal data"),
                            .prefixIcon = IconGlyph::Tag,
                            .onSubmit =
                                [this, submit = onSubmit] {
                                  if (!m_submit->isBusy() && submit) submit();
                                },
                            .form = m_form});
  column->addWidget(fieldCard({m_label, m_reference}));
}

bool ActivateForm::check() {
  // Both parts run before the results are joined, so one attempt shows every problem: with label
  // and base package missing, both errors appear. Joining the calls with && would hide the second
  // until the first was solved.
  const bool fieldsOk = m_form->validate();
  showBaseMissing(!m_base);
  return fieldsOk && m_base;
}

void ActivateForm::setSubmitting(bool submitting) {
  // The button's busy state is also what the Return handlers look at, so this one call holds back
  // both ways to submit.
  m_submit->setBusy(submitting);
}

QString ActivateForm::code() const {
  return m_code->text().trimmed();
}

QString ActivateForm::label() const {
  return m_label->text().trimmed();
}

QString ActivateForm::reference() const {
  return m_reference->text().trimmed();
}

QStringList ActivateForm::addons() const {
  // Sorts a copy, so the result does not depend on the order of ticking: "sports" and then
  // "movies" gives movies, sports. m_addons keeps its own order.
  QStringList sorted = m_addons;
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

void ActivateForm::chooseBase(const QString& id) {
  m_base = id;
  // Every row is told the new value, so the one chosen before can drop its mark. The error goes at
  // once, without waiting for the next check().
  for (ChoiceRow* row : std::as_const(m_baseRows)) row->setGroupValue(id);
  showBaseMissing(false);
}

void ActivateForm::showBaseMissing(bool missing) {
  // The flag is kept apart from the label because isVisible() is also false while the form itself
  // is hidden.
  m_baseMissing = missing;
  m_baseError->setVisible(missing);
}
