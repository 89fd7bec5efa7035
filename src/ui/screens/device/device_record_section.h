#pragma once

#include <QWidget>

#include "activation/v1/activation.pb.h"

// The section "Device" of the device page: status, push and latency chips in its header, then the
// record as label–value rows. The replacement and revocation rows appear only when they say
// something. Each row is named "record-" + its label with dashes for spaces.
class DeviceRecordSection final : public QWidget {
  Q_OBJECT

 public:
  explicit DeviceRecordSection(const varnet::activation::v1::Device& device, QWidget* parent = nullptr);

  // The text of the "push" row.
  static QString pushText(const varnet::activation::v1::Push& push);
};
