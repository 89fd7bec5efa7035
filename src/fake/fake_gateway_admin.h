#pragma once

#include <string>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include "activation/v1/activation.pb.h"
#include "fake/fake_gw_device.h"

// The bodies a demo gateway's admin API answers, in the gateway's own vocabulary: what an owner
// compares with the console, so they deliberately do not look like the service's messages.
class FakeGatewayAdmin final {
 public:
  struct Input {
    const varnet::activation::v1::Operator* gateway = nullptr;
    const QHash<QString, GwDevice>* devices = nullptr;
    const QList<varnet::activation::v1::Package>* packages = nullptr;
    int licensedGroups = 0;
    QDateTime now;
    QDateTime upSince;
  };

  // GET /api/admin/status
  static std::string status(const Input& input);
  // GET /api/admin/devices: one long line, as the gateway sends it.
  static std::string devices(const Input& input);
  // GET /api/admin/licences
  static std::string licences(const Input& input);
};
