/*
 * Works out the update folder and judges from paths whether the running copy may replace itself.
 * appPathFromExecutable() yields the bundle, which packageManagedProblem() uses to exempt bundles
 * and installLocationProblem() takes as its appPath. Problems come back as finished sentences, and
 * no value means no objection.
 */
#include "update/update_location.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

QString UpdateLocation::updateDirFor(const QString& bundleId) {
#ifdef Q_OS_MACOS
  const QString dataHome = qEnvironmentVariable("HOME") + QStringLiteral("/Library/Application Support");
#else
  // The XDG rule: XDG_DATA_HOME when it holds an absolute path, ~/.local/share otherwise (unset,
  // empty and relative values alike).
  QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
    dataHome = qEnvironmentVariable("HOME") + QStringLiteral("/.local/share");
  // Cleaning drops a trailing slash, so "/data/" gives "/data/<bundle id>/update" without a
  // doubled one.
  dataHome = QDir::cleanPath(dataHome);
#endif
  return dataHome + QLatin1Char('/') + bundleId + QStringLiteral("/update");
}

// The search goes from the end, so the innermost ".app" decides.
// "/Applications/Orvel.app/Contents/MacOS/Orvel" splits into six parts, the first empty; the match
// is at i = 2, and joining parts 0 to 2 gives "/Applications/Orvel.app".
std::optional<QString> UpdateLocation::appPathFromExecutable(const QString& executablePath) {
  const QStringList parts = executablePath.split(QLatin1Char('/'));
  for (qsizetype i = parts.size() - 1; i >= 0; --i) {
    if (!parts.at(i).endsWith(QLatin1String(".app"))) continue;
    // Something must follow "Contents", so the path of the bundle or of its Contents folder alone
    // does not count.
    if (i + 2 < parts.size() && parts.at(i + 1) == QLatin1String("Contents"))
      return parts.mid(0, i + 1).join(QLatin1Char('/'));
    // An innermost ".app" without this layout ends the search; outer folders are not tried.
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<QString> UpdateLocation::packageManagedProblem(const QString& executablePath,
                                                             const AppIdentity& identity) {
#ifdef Q_OS_MACOS
  Q_UNUSED(executablePath);
  Q_UNUSED(identity);
  return std::nullopt;
#else
  // A bundle is exempt even when it lies under /usr/.
  if (appPathFromExecutable(executablePath) || !executablePath.startsWith(QLatin1String("/usr/")))
    return std::nullopt;
  return QStringLiteral(
             "This copy of %1 is updated by the system's package manager. To update it, run \"sudo apt "
             "install %2\".")
      .arg(identity.name, QStringLiteral(ORVEL_PACKAGE_NAME));
#endif
}

std::optional<QString> UpdateLocation::installLocationProblem(const std::optional<QString>& appPath,
                                                              const QString& name, qint64 processId) {
  if (!appPath)
    return QStringLiteral("This copy of %1 is not running from an app bundle, so it cannot update itself.")
        .arg(name);
  const QString move = QStringLiteral("Move %1 to Applications first, then open it from there.").arg(name);
  // A mounted volume and the temporary place macOS runs a quarantined app from are refused by path
  // alone, before any probe is written.
  if (appPath->startsWith(QLatin1String("/Volumes/")) ||
      appPath->contains(QLatin1String("/AppTranslocation/")))
    return move;
  // Replacing a bundle means creating and deleting entries in its parent folder, so the probe goes
  // there. The process id keeps two running copies from using the same file.
  QFile probe(QFileInfo(*appPath).absolutePath() + QStringLiteral("/.varnet-update-probe-%1").arg(processId));
  const bool written = probe.open(QIODevice::WriteOnly | QIODevice::Truncate) && probe.write("x", 1) == 1;
  probe.close();
  // Removal is tried even after a failed write, so a probe that was created does not stay behind.
  const bool removed = probe.remove();
  if (!written || !removed) return move;
  return std::nullopt;
}
