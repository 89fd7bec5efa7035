/*
 * Collects what replacing a device needs: the new pairing code, a reason, and an optional
 * reference and label. The text fields register with one FormGroup, which check validates on
 * confirm, while the reason lives in m_reason and is kept in step with its rows by a callback. The
 * getters return trimmed text, and no call to the service is made here.
 */
#include "ui/screens/device/dialogs/replace_dialog.h"

#include <algorithm>

#include <QVBoxLayout>

#include "ui/controls/app_text_field.h"
#include "ui/controls/form_group.h"
#include "ui/controls/styled_label.h"
#include "ui/screens/device/dialogs/reason_choices.h"

namespace pb = varnet::activation::v1;

// The form is created before the body runs because each text field is given m_form in its options.
ReplaceDialog::ReplaceDialog(QWidget* parent)
    : AlertDialog(
          Options{.title = QStringLiteral("Replace device"), .confirmLabel = QStringLiteral("Replace")},
          parent),
      m_form(new FormGroup(this)) {
  setObjectName(QStringLiteral("replace-dialog"));
  body()->addWidget(new StyledLabel(QStringLiteral("Pairs the new television with this device's package set "
                                                   "and revokes this one, in one transaction."),
                                    StyledLabel::Options{.role = TextRole::Footnote, .wrap = true}));

  m_code = new AppTextField(AppTextField::Options{.key = QStringLiteral("replace-code"),
                                                  .label = QStringLiteral("New pairing code"),
                                                  .validator = &ReplaceDialog::codeError,
                                                  .monospace = true,
                                                  .autofocus = true,
                                                  .inputHints = Qt::ImhDigitsOnly,
                                                  .form = m_form});
  body()->addWidget(m_code);

  // The callback uses m_choices, which is assigned only once this constructor call returns; that
  // works because it runs on a later selection. It stores the reason and then marks it, as
  // ReasonChoices does not move the mark itself.
  m_choices = new ReasonChoices(m_reason, [this](pb::RevokeReason reason) {
    m_reason = reason;
    m_choices->setSelected(reason);
  });
  body()->addWidget(m_choices);

  m_reference =
      new AppTextField(AppTextField::Options{.key = QStringLiteral("replace-reference"),
                                             .label = QStringLiteral("Reference (RMA / ticket, optional)"),
                                             .form = m_form});
  body()->addWidget(m_reference);
  m_label = new AppTextField(
      AppTextField::Options{.key = QStringLiteral("replace-label"),
                            .label = QStringLiteral("New label (optional, keeps the old one if empty)"),
                            .form = m_form});
  body()->addWidget(m_label);
}

// An empty result means the code is valid. " 123456 " passes once trimmed, while "12345" and
// "12a456" both give "6 digits".
QString ReplaceDialog::codeError(const QString& text) {
  // Only the ASCII digits: other scripts' digits are digits to Unicode but not to the service.
  const QString code = text.trimmed();
  // The length is tested as well because all_of is true for an empty range, so an empty code would
  // otherwise pass.
  const bool sixDigits = code.size() == 6 && std::all_of(code.begin(), code.end(), [](QChar c) {
                           return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                         });
  return sixDigits ? QString() : QStringLiteral("6 digits");
}

// False keeps the dialog open. Of the three fields only the code has a validator; the reason needs
// no check, since one is always held.
bool ReplaceDialog::check() {
  return m_form->validate();
}

// Trims just as codeError does, so the value handed on is the one that was validated.
QString ReplaceDialog::pairingCode() const {
  return m_code->text().trimmed();
}

QString ReplaceDialog::reference() const {
  return m_reference->text().trimmed();
}

// A label of only spaces becomes empty and so counts as keeping the old one.
QString ReplaceDialog::label() const {
  return m_label->text().trimmed();
}
