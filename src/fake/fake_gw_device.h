#pragma once

#include <QString>
#include <QStringList>

#include "activation/v1/activation.pb.h"

// One device as an operator's gateway enforces it.
struct GwDevice {
  QString basePackage;
  QStringList addons;
  varnet::activation::v1::DeviceStatus status = varnet::activation::v1::DEVICE_STATUS_UNSPECIFIED;
};
