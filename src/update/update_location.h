#pragma once

#include <optional>

#include <QString>

#include "update/app_identity.h"

// Where the updater keeps its files and whether the running copy may replace itself.
class UpdateLocation final {
 public:
  // <data home>/<bundle id>/update. The data home is $HOME/Library/Application Support on macOS and
  // $XDG_DATA_HOME (by default $HOME/.local/share) elsewhere.
  static QString updateDirFor(const QString& bundleId);
  // /Applications/Orvel.app for /Applications/Orvel.app/Contents/MacOS/Orvel; none outside a bundle.
  static std::optional<QString> appPathFromExecutable(const QString& executablePath);
  // A copy the system's package manager installed (an executable under /usr, off macOS) is updated by
  // it, never by itself: the sentence that says so and names the command, or none.
  static std::optional<QString> packageManagedProblem(const QString& executablePath,
                                                      const AppIdentity& identity);
  // A sentence for the operator, or none when the bundle may be replaced. Writes and deletes a
  // probe file beside the bundle.
  static std::optional<QString> installLocationProblem(const std::optional<QString>& appPath,
                                                       const QString& name, qint64 processId);
};
