#include "update/app_identity.h"

#include "core/build_config.h"

QString AppIdentity::label() const {
  return QStringLiteral("Version %1 %2 (%3)").arg(version, channel).arg(build);
}

QString AppIdentity::versionLine() const {
  return QStringLiteral("%1 %2 %3").arg(name, version, channel);
}

QString AppIdentity::header() const {
  return QStringLiteral("%1/%2+%3").arg(id, version).arg(build);
}

AppIdentity AppIdentity::program() {
  return AppIdentity{.id = QStringLiteral("orvel"),
                     .name = QStringLiteral("Orvel"),
                     .bundleId = QString::fromUtf8(buildconfig::kBundleId),
                     .version = QStringLiteral("1.0.0"),
                     .build = 10,
                     .channel = QStringLiteral("Beta")};
}
