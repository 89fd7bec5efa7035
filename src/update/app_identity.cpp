/*
 * Builds the program's identity from build constants and the running bundle's settings, and
 * formats it as three texts. program() depends on the answer BundleSettings::running() keeps from
 * its first call.
 */
#include "update/app_identity.h"

#include "core/build_config.h"
#include "update/bundle_settings.h"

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
  // Version and build fall back separately: a bundle whose CFBundleVersion is no number keeps its
  // own version but takes kAppBuild.
  const BundleSettings& bundle = BundleSettings::running();
  return AppIdentity{.id = QString::fromUtf8(buildconfig::kAppId),
                     .name = QString::fromUtf8(buildconfig::kAppName),
                     .bundleId = QString::fromUtf8(buildconfig::kBundleId),
                     .version = bundle.version.value_or(QString::fromUtf8(buildconfig::kAppVersion)),
                     .build = bundle.build.value_or(buildconfig::kAppBuild),
                     .channel = QString::fromUtf8(buildconfig::kAppChannel)};
}
