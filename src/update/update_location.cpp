#include "update/update_location.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

QString UpdateLocation::updateDirFor(const QString& bundleId) {
  return qEnvironmentVariable("HOME") + QStringLiteral("/Library/Application Support/") + bundleId +
         QStringLiteral("/update");
}

std::optional<QString> UpdateLocation::appPathFromExecutable(const QString& executablePath) {
  const QStringList parts = executablePath.split(QLatin1Char('/'));
  for (qsizetype i = parts.size() - 1; i >= 0; --i) {
    if (!parts.at(i).endsWith(QLatin1String(".app"))) continue;
    if (i + 2 < parts.size() && parts.at(i + 1) == QLatin1String("Contents"))
      return parts.mid(0, i + 1).join(QLatin1Char('/'));
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<QString> UpdateLocation::installLocationProblem(const std::optional<QString>& appPath,
                                                              const QString& name, qint64 processId) {
  if (!appPath)
    return QStringLiteral("This copy of %1 is not running from an app bundle, so it cannot update itself.")
        .arg(name);
  const QString move = QStringLiteral("Move %1 to Applications first, then open it from there.").arg(name);
  if (appPath->startsWith(QLatin1String("/Volumes/")) ||
      appPath->contains(QLatin1String("/AppTranslocation/")))
    return move;
  QFile probe(QFileInfo(*appPath).absolutePath() + QStringLiteral("/.varnet-update-probe-%1").arg(processId));
  const bool written = probe.open(QIODevice::WriteOnly | QIODevice::Truncate) && probe.write("x", 1) == 1;
  probe.close();
  const bool removed = probe.remove();
  if (!written || !removed) return move;
  return std::nullopt;
}
