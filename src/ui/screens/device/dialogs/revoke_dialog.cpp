/*
 * Fills the dialog's body with a warning, the reason choices and an optional reference. The
 * choices write to m_reason as they change, and the reference is read from its field on request,
 * so the caller can ask for both through the accessors.
 */
#include "ui/screens/device/dialogs/revoke_dialog.h"

#include <QVBoxLayout>

#include "ui/controls/app_text_field.h"
#include "ui/controls/styled_label.h"
#include "ui/screens/device/dialogs/reason_choices.h"

namespace pb = varnet::activation::v1;

RevokeDialog::RevokeDialog(QWidget* parent)
    : AlertDialog(Options{.title = QStringLiteral("Revoke device"),
                          .confirmLabel = QStringLiteral("Revoke"),
                          .destructive = true},
                  parent) {
  setObjectName(QStringLiteral("revoke-dialog"));
  body()->addWidget(new StyledLabel(
      QStringLiteral("Ends this device for good. It never regains entitlement; a new pairing creates a new "
                     "record (I11). Stolen or compromised also proposes a key rotation."),
      StyledLabel::Options{.role = TextRole::Footnote, .wrap = true}));

  // m_reason already holds its default here, so the choices and reason() agree from the start. The
  // callback updates both to keep them so; it reads m_choices and must not run before this
  // assignment is done.
  m_choices = new ReasonChoices(m_reason, [this](pb::RevokeReason reason) {
    m_reason = reason;
    m_choices->setSelected(reason);
  });
  body()->addWidget(m_choices);

  m_reference = new AppTextField(AppTextField::Options{.key = QStringLiteral("revoke-reference"),
                                                       .label = QStringLiteral("Reference (optional)")});
  body()->addWidget(m_reference);
}

QString RevokeDialog::reference() const {
  return m_reference->text().trimmed();
}
