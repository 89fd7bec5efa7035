/*
 * Finds the app folder around an executable and reads its Info.plist through BundlePlist. A
 * missing folder, an unreadable list or another identifier leaves every value none.
 */
#include "update/bundle_settings.h"

#include <QCoreApplication>

#include "core/build_config.h"
#include "update/bundle_plist.h"
#include "update/update_location.h"

BundleSettings BundleSettings::forExecutable(const QString& executablePath, const QString& bundleId) {
  const auto app = UpdateLocation::appPathFromExecutable(executablePath);
  if (!app) return {};
  const auto values = BundlePlist::read(*app + QStringLiteral("/Contents/Info.plist"));
  if (!values || values->value(QStringLiteral("CFBundleIdentifier")) != bundleId) return {};
  const auto text = [&values](const char* key) -> std::optional<QString> {
    const QString value = values->value(QLatin1String(key)).trimmed();
    // Blank counts as absent, so callers using value_or get their fallback.
    if (value.isEmpty()) return std::nullopt;
    return value;
  };
  BundleSettings settings{.version = text("CFBundleShortVersionString"),
                          .manifestUrl = text(kManifestUrlKey),
                          .updateKeyApps1 = text(kUpdateKeyApps1Key)};
  bool isNumber = false;
  const qint64 build = values->value(QStringLiteral("CFBundleVersion")).toLongLong(&isNumber);
  // "1.2" is no whole number and "0" is not positive; both leave build at none.
  if (isNumber && build > 0) settings.build = build;
  return settings;
}

const BundleSettings& BundleSettings::running() {
  // The first call fixes the result for the whole process, so it must come after the
  // QCoreApplication is created.
  static const BundleSettings settings =
      QCoreApplication::instance()
          ? forExecutable(QCoreApplication::applicationFilePath(), QString::fromUtf8(buildconfig::kBundleId))
          : BundleSettings{};
  return settings;
}
