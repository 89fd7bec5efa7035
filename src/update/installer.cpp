#include "update/installer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "update/archive_guard.h"
#include "update/helper_script.h"
#include "update/tool_run.h"
#include "update/update_exception.h"

QCoro::Task<QString> Installer::download(const Release& release, const Progress& progress) {
  const QUrl url(release.zipUrl, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https"))
    throw UpdateException(QStringLiteral("The update address is not a secure web address."));

  if (!QDir().mkpath(m_options.updateDir))
    throw UpdateException(
        QStringLiteral("The update folder %1 could not be created.").arg(m_options.updateDir));
  const QString target =
      QStringLiteral("%1/%2-%3.zip").arg(m_options.updateDir, m_options.identity.id).arg(release.build);
  const QString partialPath = target + QStringLiteral(".part");
  QFile::remove(partialPath);
  QFile partial(partialPath);
  if (!partial.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw UpdateException(
        QStringLiteral("The download could not be written (%1).").arg(partial.errorString()));

  // Hashing the bytes as they are written spares a second pass over the file on the UI thread.
  QCryptographicHash sha256(QCryptographicHash::Sha256);
  qint64 received = 0;
  const HttpFetch::ChunkHandler onChunk = [&](const QByteArray& chunk) -> std::optional<QString> {
    received += chunk.size();
    if (received > release.zipSize)
      return QStringLiteral("The download is larger than announced; it was stopped.");
    if (partial.write(chunk) != chunk.size())
      return QStringLiteral("The download could not be written (%1).").arg(partial.errorString());
    sha256.addData(chunk);
    if (progress) progress(received, release.zipSize);
    return std::nullopt;
  };
  const auto result = co_await HttpFetch::get(*m_options.network, url, m_options.limits, onChunk);
  partial.close();

  switch (result.outcome) {
    case HttpFetch::Outcome::Complete:
      break;
    case HttpFetch::Outcome::Stopped:
      throw UpdateException(result.message);
    case HttpFetch::Outcome::BadStatus:
      throw UpdateException(QStringLiteral("The update server answered %1.").arg(result.status));
    case HttpFetch::Outcome::TimedOut:
      throw UpdateException(QStringLiteral("The update server did not answer in time."));
    case HttpFetch::Outcome::Unreachable:
      throw UpdateException(QStringLiteral("Cannot reach the update server (%1).").arg(result.message));
    case HttpFetch::Outcome::Untrusted:
      throw UpdateException(
          QStringLiteral("The update server could not be trusted (%1).").arg(result.message));
    case HttpFetch::Outcome::Failed:
      throw std::runtime_error(result.message.toStdString());
  }
  if (received != release.zipSize)
    throw UpdateException(
        QStringLiteral("The download is incomplete (%1 of %2 bytes).").arg(received).arg(release.zipSize));
  if (QString::fromLatin1(sha256.result().toHex()) != release.zipSha256) {
    QFile::remove(partialPath);
    throw UpdateException(QStringLiteral("The download does not match its checksum; it was discarded."));
  }
  QFile::remove(target);
  if (!QFile::rename(partialPath, target))
    throw UpdateException(QStringLiteral("The download could not be moved into place."));
  co_return target;
}

QCoro::Task<QString> Installer::unpack(const QString& archive) {
  const QString staging = stagingDir();
  QDir(staging).removeRecursively();
  if (!QDir().mkpath(staging))
    throw UpdateException(QStringLiteral("The update folder %1 could not be created.").arg(staging));

  if (const auto refused = ArchiveGuard::refusedEntry(archive)) {
    if (refused->isEmpty())
      throw UpdateException(QStringLiteral("The update could not be unpacked: the archive is not readable."));
    throw UpdateException(
        QStringLiteral("The update archive has an entry outside its folder (%1); it was refused.")
            .arg(*refused));
  }
  const QStringList dittoArguments{QStringLiteral("-x"), QStringLiteral("-k"), archive, staging};
  const ToolRun ditto = co_await ToolRun::run(m_options.tools.ditto, dittoArguments);
  if (ditto.exitCode != 0)
    throw UpdateException(QStringLiteral("The update could not be unpacked: %1").arg(ditto.firstErrorLine()));
  if (const auto link = ArchiveGuard::escapingLink(staging)) {
    QDir(staging).removeRecursively();
    throw UpdateException(
        QStringLiteral("The update archive has an entry outside its folder (%1); it was refused.")
            .arg(QDir(staging).relativeFilePath(*link)));
  }

  QStringList apps;
  const auto entries =
      QDir(staging).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  for (const QFileInfo& info : entries) {
    if (!info.isSymLink() && info.fileName().endsWith(QLatin1String(".app"))) apps.append(info.filePath());
  }
  if (apps.size() != 1) throw UpdateException(QStringLiteral("The update does not contain exactly one app."));
  const QStringList xattrArguments{QStringLiteral("-dr"), QStringLiteral("com.apple.quarantine"),
                                   apps.first()};
  co_await ToolRun::run(m_options.tools.xattr, xattrArguments);
  co_return apps.first();
}

QCoro::Task<QString> Installer::plistValue(const QString& plist, const QString& key) {
  const QStringList arguments{QStringLiteral("-extract"), key,  QStringLiteral("raw"), QStringLiteral("-o"),
                              QStringLiteral("-"),        plist};
  const ToolRun plutil = co_await ToolRun::run(m_options.tools.plutil, arguments);
  if (plutil.exitCode != 0) throw UpdateException(QStringLiteral("The update has no %1.").arg(key));
  co_return QString::fromUtf8(plutil.output).trimmed();
}

QCoro::Task<> Installer::check(const QString& app, const AppEntry& entry, const Release& release) {
  const QString plist = app + QStringLiteral("/Contents/Info.plist");
  const QString identifierKey = QStringLiteral("CFBundleIdentifier");
  const QString versionKey = QStringLiteral("CFBundleVersion");
  const QString bundleId = co_await plistValue(plist, identifierKey);
  if (bundleId != m_options.identity.bundleId || bundleId != entry.bundleId)
    throw UpdateException(QStringLiteral("The update is for another app (%1), not %2.")
                              .arg(bundleId, m_options.identity.bundleId));
  const QString version = co_await plistValue(plist, versionKey);
  if (version != QString::number(release.build))
    throw UpdateException(QStringLiteral("The update is build %1, not the announced build %2.")
                              .arg(version)
                              .arg(release.build));
  const QStringList codesignArguments{QStringLiteral("--verify"), QStringLiteral("--deep"),
                                      QStringLiteral("--strict"), app};
  const ToolRun codesign = co_await ToolRun::run(m_options.tools.codesign, codesignArguments);
  if (codesign.exitCode != 0)
    throw UpdateException(
        QStringLiteral("The update failed its signature check: %1").arg(codesign.firstErrorLine()));
}

QCoro::Task<> Installer::handOff(const QString& currentApp, const QString& newApp) {
  if (!QDir().mkpath(m_options.updateDir))
    throw UpdateException(
        QStringLiteral("The update folder %1 could not be created.").arg(m_options.updateDir));
  const QString scriptPath = m_options.updateDir + QStringLiteral("/helper.sh");
  QFile script(scriptPath);
  const QByteArray text =
      HelperScript::text({.tools = m_options.tools, .waitTicks = m_options.helperWaitTicks}).toUtf8();
  if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate) || script.write(text) != text.size())
    throw UpdateException(
        QStringLiteral("The update helper could not be written (%1).").arg(script.errorString()));
  script.close();
  const QStringList chmodArguments{QStringLiteral("700"), scriptPath};
  co_await ToolRun::run(m_options.tools.chmod, chmodArguments);

  QProcess helper;
  helper.setProgram(m_options.tools.sh);
  helper.setArguments({scriptPath, QString::number(m_options.processId), currentApp, newApp, previousDir(),
                       m_options.tools.open, m_options.updateDir + QStringLiteral("/helper.log")});
  helper.setStandardInputFile(QProcess::nullDevice());
  helper.setStandardOutputFile(QProcess::nullDevice());
  helper.setStandardErrorFile(QProcess::nullDevice());
  if (!helper.startDetached())
    throw UpdateException(
        QStringLiteral("The update helper could not be started (%1).").arg(helper.errorString()));
}
