#pragma once

#include "activation/v1/activation.pb.h"
#include "ui/screens/common/alert_dialog.h"

// Tells the operator that another writer changed the record first: the service's message, the
// record as it is now, and that nothing was overwritten. Accepted means "Reload" (key
// "stale-reload", the default action); "Cancel" and Escape reject.
class StaleVersionDialog final : public AlertDialog {
  Q_OBJECT

 public:
  StaleVersionDialog(const varnet::activation::v1::Device& current, const QString& message, QWidget* parent);
};
