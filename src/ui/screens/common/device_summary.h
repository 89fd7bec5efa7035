#pragma once

#include <QWidget>

#include "activation/v1/activation.pb.h"

// One device in three lines: id and label, its chips, then account, version and last seen.
class DeviceSummary final : public QWidget {
  Q_OBJECT

 public:
  explicit DeviceSummary(const varnet::activation::v1::Device& device, QWidget* parent = nullptr);
};
