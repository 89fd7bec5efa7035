#include "update/installer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStorageInfo>
#include <QThreadPool>
#include <QUrl>

#include "update/archive_guard.h"
#include "update/bundle_plist.h"
#include "update/bundle_signature.h"
#include "update/bundle_unpack.h"
#include "update/byte_budget.h"
#include "update/file_digest.h"
#include "update/helper_script.h"
#include "update/off_thread.h"
#include "update/tool_run.h"
#include "update/update_exception.h"
#include "update/write_error.h"

namespace {

// Unpacking and checking a large bundle by a tool may take a while; a hung tool ends here.
constexpr std::chrono::minutes kUnpackLimit(10);

// A timer cannot wait much longer than this; no download is given more.
constexpr std::chrono::milliseconds kLongestDeadline = std::chrono::hours(24);

// exists() follows links and reports a dangling one as absent; the second test still finds it.
bool present(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

UpdateException folderNotCreated(const QString& path) {
  return UpdateException::failed(QStringLiteral("the update folder %1 could not be created").arg(path));
}

// The download's file, written by a thread of its own so that neither a slow disk nor the closing
// fsync holds the UI thread. Chunks are written in the order they arrive; the first failure is
// kept, and the next chunk stops the download with it. What waits to be written counts against the
// budget until it is written, so a disk slower than the network holds the download back.
class DownloadFile final {
 public:
  using Step = std::function<void(const char*)>;

  DownloadFile(const QString& path, Step step, qint64 writeAhead)
      : m_state(std::make_shared<State>()), m_budget(writeAhead) {
    m_state->step = std::move(step);
    m_pool.setMaxThreadCount(1);
    // A plain descriptor: a write the disk refuses fails at once, not in a later flush.
    m_state->fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_state->fd < 0) m_state->error = errno != 0 ? errno : EIO;
  }
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;
  // finish() has run by then on every path but a coroutine destroyed while it waited; the pool
  // then waits for the writes it holds.
  ~DownloadFile() {
    m_pool.waitForDone();
    if (m_state->fd >= 0) ::close(m_state->fd);
  }

  // The system's error number of the first failure, 0 while there is none.
  int error() const { return m_state->error; }

  ByteBudget* budget() { return &m_budget; }

  void write(const QByteArray& chunk) {
    m_budget.take(chunk.size());
    m_pool.start([state = m_state, budget = &m_budget, chunk] {
      writeOut(*state, chunk);
      budget->give(chunk.size());
    });
  }

  // After the writes before it: syncs and closes the file. The first failure, or 0.
  QCoro::Task<int> finish() {
    const auto work = [state = m_state] {
      if (state->fd < 0) return state->error.load();
      if (state->step) state->step("sync");
      if (state->error == 0 && ::fsync(state->fd) != 0) state->error = errno != 0 ? errno : EIO;
      if (::close(state->fd) != 0 && state->error == 0) state->error = errno != 0 ? errno : EIO;
      state->fd = -1;
      return state->error.load();
    };
    co_return co_await offThread(work, &m_pool);
  }

 private:
  struct State {
    int fd = -1;
    std::atomic<int> error{0};
    Step step;
  };

  static void writeOut(State& state, const QByteArray& chunk) {
    if (state.error != 0) return;
    if (state.step) state.step("write");
    for (qsizetype done = 0; done < chunk.size();) {
      const ssize_t wrote =
          ::write(state.fd, chunk.constData() + done, static_cast<size_t>(chunk.size() - done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        state.error = wrote < 0 && errno != 0 ? errno : ENOSPC;
        return;
      }
      done += wrote;
    }
  }

  std::shared_ptr<State> m_state;
  // Before the pool: the pool's writes give their bytes back to it until the pool is gone.
  ByteBudget m_budget;
  QThreadPool m_pool;
};

QString systemErrorText(int error) {
  return error != 0 ? qt_error_string(error) : QStringLiteral("unknown error");
}

}  // namespace

// Gives a large download the time it needs at the slowest accepted rate: 50,000,000 bytes at
// 100,000 a second get 500 s, unless the configured overall limit is longer. Fractions of a second
// are dropped. A rate below 1 counts as 1, which rules out a division by zero, and the cap is
// applied before the conversion to milliseconds so that the product cannot overflow.
std::chrono::milliseconds Installer::downloadDeadline(qint64 size) const {
  const qint64 rate = std::max<qint64>(m_options.slowestRate, 1);
  const auto bySize =
      std::chrono::milliseconds(std::min<qint64>(size / rate, kLongestDeadline.count() / 1000) * 1000);
  return std::max(m_options.limits.overall, bySize);
}

QCoro::Task<QString> Installer::download(const Release& release, const Progress& progress) {
  const QUrl url(release.zipUrl, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https"))
    throw UpdateException(QStringLiteral("The update address is not a secure web address."));

  if (!QDir().mkpath(m_options.updateDir)) throw folderNotCreated(m_options.updateDir);
  const QString target =
      QStringLiteral("%1/%2-%3.zip").arg(m_options.updateDir, m_options.identity.id).arg(release.build);
  const QString partialPath = target + QStringLiteral(".part");
  QFile::remove(partialPath);
  const auto notWritten = [](int systemError) {
    return UpdateException::failed(
        QStringLiteral("the download could not be written (%1)").arg(systemErrorText(systemError)));
  };
  DownloadFile partial(partialPath, m_options.diskStep, m_options.writeAhead);
  if (partial.error() != 0) throw notWritten(partial.error());

  qint64 received = 0;
  const HttpFetch::ChunkHandler onChunk = [&](const QByteArray& chunk) -> std::optional<QString> {
    received += chunk.size();
    if (received > release.zipSize)
      return QStringLiteral("The download is larger than announced; it was stopped.");
    if (partial.error() != 0) return notWritten(partial.error()).message();
    partial.write(chunk);
    if (progress) progress(received, release.zipSize);
    return std::nullopt;
  };
  HttpFetch::Limits limits = m_options.limits;
  limits.overall = downloadDeadline(release.zipSize);
  const auto result = co_await HttpFetch::get(*m_options.network, url, limits, onChunk, partial.budget());
  const int writeError = co_await partial.finish();
  // A partial file that will not become the archive goes at once: on a full disk it holds the space.
  const bool whole =
      result.outcome == HttpFetch::Outcome::Complete && received == release.zipSize && writeError == 0;
  if (!whole) QFile::remove(partialPath);
  // A write that failed after the last chunk was handed on is the reason, whatever the server did.
  if (writeError != 0 && result.outcome != HttpFetch::Outcome::Stopped) throw notWritten(writeError);

  switch (result.outcome) {
    case HttpFetch::Outcome::Complete:
      break;
    case HttpFetch::Outcome::Stopped:
      throw UpdateException(result.message);
    case HttpFetch::Outcome::BadStatus:
      throw UpdateException(HttpFetch::answered(QStringLiteral("server"), result.status));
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
  // What counts is what the disk holds, not what arrived.
  const auto digest = co_await FileDigest::sha256(partialPath);
  if (!digest) throw UpdateException::failed(QStringLiteral("the download could not be read back"));
  if (QString::fromLatin1(digest->toHex()) != release.zipSha256) {
    QFile::remove(partialPath);
    throw UpdateException(QStringLiteral("The download does not match its checksum; it was discarded."));
  }
  QFile::remove(target);
  if (!QFile::rename(partialPath, target))
    throw UpdateException::failed(QStringLiteral("the download could not be moved into place"));
  co_return target;
}

QCoro::Task<bool> Installer::removeAll(const QString& path) {
  // With "sh -c" the word after the script becomes $0, so the path arrives as $1.
  const QStringList arguments{QStringLiteral("-c"), HelperScript::removalText(), QStringLiteral("sh"), path};
  co_await ToolRun::run(m_options.tools.sh, arguments);
  // Judged by what is on disk, not by the script's exit code.
  co_return !present(path);
}

QCoro::Task<QString> Installer::unpack(const QString& archive) {
  const QString staging = stagingDir();
  const bool cleared = co_await removeAll(staging);
  if (!cleared)
    throw UpdateException::failed(QStringLiteral("the staging folder %1 could not be cleared").arg(staging));
  ArchiveGuard::Listing listing;
  if (const auto refused = ArchiveGuard::refusal(archive, &listing)) throw UpdateException::failed(*refused);
  if (!QDir().mkpath(staging)) throw folderNotCreated(staging);
  // What the archive declares must fit before anything is written; what it really unpacks to may
  // be no more than it declares.
  const QStorageInfo volume(staging);
  if (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < listing.declaredBytes) {
    co_await removeAll(staging);
    throw UpdateException(
        QStringLiteral("There is not enough free space to unpack the update (%1 bytes needed, %2 free).")
            .arg(listing.declaredBytes)
            .arg(volume.bytesAvailable()));
  }
  const BundleUnpack::Limits limits{.bytes = listing.declaredBytes};

  std::optional<QString> unpackFailure;
  if (m_options.tools.macTools()) {
    // ditto cannot be stopped at a byte count: the archive's real size is measured before it runs.
    const auto measure = [archive, limits] { return BundleUnpack::measure(archive, limits); };
    unpackFailure = co_await offThread(measure);
    if (!unpackFailure) {
      const QStringList dittoArguments{QStringLiteral("-x"), QStringLiteral("-k"), archive, staging};
      const ToolRun ditto = co_await ToolRun::run(m_options.tools.ditto, dittoArguments, kUnpackLimit);
      if (ditto.exitCode != 0) unpackFailure = ditto.firstErrorLine();
    }
  } else {
    // Named, not a temporary: GCC 12 destroys a temporary of a co_await expression twice.
    const auto work = [archive, staging, limits] { return BundleUnpack::unpack(archive, staging, limits); };
    unpackFailure = co_await offThread(work);
  }
  // Whatever came out of a failed unpacking goes, so a full disk does not stay full.
  if (unpackFailure) {
    co_await removeAll(staging);
    throw UpdateException(QStringLiteral("The update could not be unpacked: %1").arg(*unpackFailure));
  }
  const auto step = m_options.diskStep;
  const auto walk = [staging, step] {
    if (step) step("links");
    return ArchiveGuard::escapingLink(staging);
  };
  if (const auto link = co_await offThread(walk)) {
    const QString name = QDir(staging).relativeFilePath(*link);
    co_await removeAll(staging);
    throw UpdateException::failed(
        QStringLiteral("the archive has an entry outside its folder (%1)").arg(name));
  }

  QStringList apps;
  const auto entries =
      QDir(staging).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  for (const QFileInfo& info : entries) {
    if (!info.isSymLink() && info.fileName().endsWith(QLatin1String(".app"))) apps.append(info.filePath());
  }
  if (apps.size() != 1) throw UpdateException(QStringLiteral("The update does not contain exactly one app."));
  // Only macOS marks downloads as quarantined.
  if (m_options.tools.macTools()) {
    const QStringList xattrArguments{QStringLiteral("-dr"), QStringLiteral("com.apple.quarantine"),
                                     apps.first()};
    co_await ToolRun::run(m_options.tools.xattr, xattrArguments);
  }
  co_return apps.first();
}

QCoro::Task<QString> Installer::plistValue(const QString& plist, const QString& key) {
  if (!m_options.tools.macTools()) {
    const auto values = BundlePlist::read(plist);
    if (!values || !values->contains(key))
      throw UpdateException(QStringLiteral("The update has no %1.").arg(key));
    co_return values->value(key).trimmed();
  }
  const QStringList arguments{QStringLiteral("-extract"), key,  QStringLiteral("raw"), QStringLiteral("-o"),
                              QStringLiteral("-"),        plist};
  const ToolRun plutil = co_await ToolRun::run(m_options.tools.plutil, arguments);
  if (plutil.exitCode != 0) throw UpdateException(QStringLiteral("The update has no %1.").arg(key));
  co_return QString::fromUtf8(plutil.output).trimmed();
}

QCoro::Task<> Installer::checkSignature(const QString& app) {
  if (m_options.tools.macTools()) {
    const QStringList codesignArguments{QStringLiteral("--verify"), QStringLiteral("--deep"),
                                        QStringLiteral("--strict"), app};
    const ToolRun codesign = co_await ToolRun::run(m_options.tools.codesign, codesignArguments, kUnpackLimit);
    if (codesign.exitCode != 0)
      throw UpdateException(
          QStringLiteral("The update failed its signature check: %1").arg(codesign.firstErrorLine()));
    co_return;
  }
  const QString executable = app + QLatin1Char('/') + executablePath();
  const QFileInfo program(executable);
  if (!program.isFile() || program.isSymLink() || !program.isExecutable())
    throw UpdateException(QStringLiteral("The update has no program (%1).").arg(executablePath()));
  const QMap<QString, QString> keys = m_options.trustedKeys;
  const auto work = [app, keys] { return BundleSignature::refusal(app, keys); };
  const auto refused = co_await offThread(work);
  if (refused)
    throw UpdateException(QStringLiteral("The update failed its signature check: %1.").arg(*refused));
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
  co_await checkSignature(app);
}

QCoro::Task<> Installer::handOff(const QString& currentApp, const QString& newApp) {
  if (!QDir().mkpath(m_options.updateDir)) throw folderNotCreated(m_options.updateDir);
  const QString scriptPath = m_options.updateDir + QStringLiteral("/helper.sh");
  // All or nothing: a script cut short by a full disk must never run.
  QSaveFile script(scriptPath);
  const QByteArray text =
      HelperScript::text(
          {.tools = m_options.tools, .waitTicks = m_options.helperWaitTicks, .executable = executablePath()})
          .toUtf8();
  // commit() alone misses a failure of the flush inside it; flush() reports it.
  errno = 0;
  const bool written =
      script.open(QIODevice::WriteOnly) && script.write(text) == text.size() && script.flush();
  const int systemError = written ? 0 : errno;
  if (!written || !script.commit())
    throw UpdateException::failed(QStringLiteral("the update helper could not be written (%1)")
                                      .arg(writeErrorText(script, systemError)));
  const QStringList chmodArguments{QStringLiteral("700"), scriptPath};
  co_await ToolRun::run(m_options.tools.chmod, chmodArguments);

  QProcess helper;
  helper.setProgram(m_options.tools.sh);
  helper.setArguments({scriptPath, QString::number(m_options.processId), currentApp, newApp, previousDir(),
                       m_options.tools.open, logPath()});
  helper.setStandardInputFile(QProcess::nullDevice());
  helper.setStandardOutputFile(QProcess::nullDevice());
  helper.setStandardErrorFile(QProcess::nullDevice());
  if (!helper.startDetached())
    throw UpdateException::failed(
        QStringLiteral("the update helper could not be started (%1)").arg(helper.errorString()));
}

QCoro::Task<> Installer::repairHandOff() {
  // The script would also leave without a marker; looking here saves starting a shell.
  if (!present(m_options.updateDir + QLatin1Char('/') + QLatin1String(HelperScript::kMarkerName))) co_return;
  // The script looks for the marker in the parent of previousDir(), so that folder must lie
  // directly inside the update folder.
  const QStringList arguments{QStringLiteral("-c"), HelperScript::repairText(), QStringLiteral("sh"),
                              previousDir(), logPath()};
  // The result is not examined: a repair that fails to clean up keeps its marker, and the next
  // call tries again.
  co_await ToolRun::run(m_options.tools.sh, arguments);
}
