#pragma once

#include <QWidget>

#include "activation/v1/assurance.pb.h"

// One difference between the service and a gateway, as a tile without action: a wrench when it
// was repaired, else a warning triangle; the device id in monospace with the field as a chip; and
// both values quoted side by side.
class DifferenceTile final : public QWidget {
  Q_OBJECT

 public:
  explicit DifferenceTile(const varnet::activation::v1::Difference& difference, QWidget* parent = nullptr);
};
