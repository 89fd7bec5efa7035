#pragma once

#include "activation/v1/activation.pb.h"
#include "ui/screens/common/alert_dialog.h"

class AppTextField;
class FormGroup;
class ReasonChoices;

// "Replace device": the new television's pairing code (six digits, checked on "Replace" only), the
// reason the old one is revoked for (faulty unless chosen otherwise), a reference and a new label.
class ReplaceDialog final : public AlertDialog {
  Q_OBJECT

 public:
  explicit ReplaceDialog(QWidget* parent);

  // The check of the pairing code: empty when text is six ASCII digits after trimming.
  static QString codeError(const QString& text);

  QString pairingCode() const;
  varnet::activation::v1::RevokeReason reason() const { return m_reason; }
  QString reference() const;
  QString label() const;

 protected:
  bool check() override;

 private:
  FormGroup* m_form;
  AppTextField* m_code;
  ReasonChoices* m_choices;
  AppTextField* m_reference;
  AppTextField* m_label;
  varnet::activation::v1::RevokeReason m_reason = varnet::activation::v1::REVOKE_REASON_FAULTY;
};
