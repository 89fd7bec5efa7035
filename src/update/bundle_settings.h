#pragma once

#include <optional>

#include <QString>

// What the Info.plist of the bundle this program runs from says of it. A portable copy on Linux
// carries its version, build and update settings there, written by the release tool from the
// build's settings, just as a macOS bundle carries its version; they are as trustworthy as the
// executable beside them, which the same signed file list covers. Only a bundle whose identifier is
// this build's counts; elsewhere every value is none and the build's own settings apply.
struct BundleSettings {
  static constexpr const char* kManifestUrlKey = "VarnetManifestURL";
  static constexpr const char* kUpdateKeyApps1Key = "VarnetUpdateKeyApps1";

  std::optional<QString> version{};
  std::optional<qint64> build{};
  std::optional<QString> manifestUrl{};
  std::optional<QString> updateKeyApps1{};

  // For the bundle around this executable path, when its Info.plist names bundleId.
  static BundleSettings forExecutable(const QString& executablePath, const QString& bundleId);
  // For the running program; read once.
  static const BundleSettings& running();
};
