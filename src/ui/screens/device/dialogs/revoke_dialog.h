#pragma once

#include "activation/v1/activation.pb.h"
#include "ui/screens/common/alert_dialog.h"

class AppTextField;
class ReasonChoices;

// "Revoke device": the reason (lost unless chosen otherwise) and an optional reference. The confirm
// action "Revoke" is drawn as destructive; there is nothing to check.
class RevokeDialog final : public AlertDialog {
  Q_OBJECT

 public:
  explicit RevokeDialog(QWidget* parent);

  varnet::activation::v1::RevokeReason reason() const { return m_reason; }
  // Trimmed.
  QString reference() const;

 private:
  ReasonChoices* m_choices;
  AppTextField* m_reference;
  varnet::activation::v1::RevokeReason m_reason = varnet::activation::v1::REVOKE_REASON_LOST;
};
