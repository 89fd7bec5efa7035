#pragma once

#include <QString>

#include "update/app_identity.h"

// The program as the update tests present it: Orvel 1.0.0 Beta, build 10, under a bundle id of the
// tests' own.
inline QString testBundleId() {
  return QStringLiteral("test.varnet.orvel");
}

inline AppIdentity testIdentity() {
  return AppIdentity{.id = QStringLiteral("orvel"),
                     .name = QStringLiteral("Orvel"),
                     .bundleId = testBundleId(),
                     .version = QStringLiteral("1.0.0"),
                     .build = 10,
                     .channel = QStringLiteral("Beta")};
}
