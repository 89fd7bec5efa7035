/*
 * Drives an update from the manifest check to the hand-off to the helper, keeping phase, progress,
 * notice and error in one state that listeners hear about through set() and notify(). A check
 * downloads and verifies the manifest, refuses one with a lower sequence number than already seen,
 * stores this application's entry and lets recompute() turn it, together with the server's
 * signals, into a decision. installNow() then takes the release from that decision through
 * download, unpacking, checking and hand-off, and quits. The coroutines hold a QPointer to the
 * updater and test it after a wait before touching members, because the object may be destroyed
 * while they are suspended.
 */
#include "update/manifest_updater.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include "core/build_config.h"
#include "update/bundle_settings.h"
#include "update/helper_script.h"
#include "update/installer.h"
#include "update/manifest_exception.h"
#include "update/off_thread.h"
#include "update/seq_store.h"
#include "update/update_exception.h"
#include "update/update_location.h"

namespace {

std::optional<qint64> offeredBuild(const UpdateDecision& decision) {
  if (!decision.release) return std::nullopt;
  return decision.release->build;
}

}  // namespace

// The manifest address in the running bundle's settings wins over the one built in. The process id
// is this program's own, since the helper has to wait for this very process to end before it swaps
// the app.
ManifestUpdater::Options ManifestUpdater::defaults(const AppIdentity& identity) {
  const QString updateDir = UpdateLocation::updateDirFor(identity.bundleId);
  return Options{
      .identity = identity,
      .manifestUrl =
          QUrl(BundleSettings::running().manifestUrl.value_or(QString::fromUtf8(buildconfig::kManifestUrl))),
      .updateDir = updateDir,
      .verifier = ManifestVerifier::builtIn(),
      .executablePath = QCoreApplication::applicationFilePath(),
      .tools = ToolPaths::system(),
      .processId = QCoreApplication::applicationPid(),
      .quitApp = [] { QCoreApplication::exit(0); },
      .helperWaitTicks = 600};
}

// The network client is a child rather than a member: children go only after every QPointer to
// this object reads null, so a transfer cancelled by the teardown cannot resume into a half-destroyed
// updater.
ManifestUpdater::ManifestUpdater(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_network(new QNetworkAccessManager(this)) {}

ManifestUpdater::~ManifestUpdater() = default;

void ManifestUpdater::notify() const {
  if (m_changed) m_changed();
}

void ManifestUpdater::set(const Change& change) {
  if (change.phase) m_phase = *change.phase;
  // Copied even when absent, unlike the other fields, so a change without progress drops the old
  // value: going from Downloading to Verifying leaves no stale fraction behind.
  m_progress = change.progress;
  // An error in the change replaces the old one; clearError without an error empties it; with
  // neither, the old error stays. The info below follows the same rule.
  if (change.error || change.clearError) m_error = change.error;
  if (change.info || change.clearInfo) m_info = change.info;
  notify();
}

void ManifestUpdater::recompute() {
  const auto before = offeredBuild(m_decision);
  m_decision = UpdateDecision::decide(m_options.identity, m_entry, m_serverMinimum, m_serverRefusal);
  // A dismissal holds for one offered build. After later() on build 12, a recompute that still
  // offers 12 keeps it dismissed, while one that offers 13, or nothing, resets it.
  if (offeredBuild(m_decision) != before) m_dismissed = false;
}

Installer ManifestUpdater::makeInstaller() const {
  return Installer({.identity = m_options.identity,
                    .updateDir = m_options.updateDir,
                    .tools = m_options.tools,
                    .trustedKeys = m_options.verifier.trustedKeys(),
                    .network = m_network,
                    .processId = m_options.processId,
                    .helperWaitTicks = m_options.helperWaitTicks,
                    .limits = m_options.downloadLimits,
                    .slowestRate = m_options.slowestDownloadRate});
}

QCoro::Task<> ManifestUpdater::start() {
  // Keeps installNow() from starting while the repair may still be moving the previous app back,
  // as both work in the same update folder.
  m_repairing = true;
  QPointer guard(this);
  Installer repairer = makeInstaller();
  co_await repairer.repairHandOff();
  if (!guard) co_return;
  m_repairing = false;
  // Read after the repair, which is given the same log, and before the check, so the notice
  // reflects the last hand-off.
  const std::optional<QString> handOffNotice = takeHandOffNotice();
  co_await checkAtLaunch();
  // An error left by the launch check takes precedence over the notice.
  if (!guard || !handOffNotice || m_error) co_return;
  // After the launch check, which clears what was shown before it.
  set({.info = *handOffNotice});
}

// Looks at the last helper run in the log and returns a sentence if it broke off or kept no
// previous copy. Append mode matters: the told line written at the end lands after that run
// wherever the read position is, and a later run starts behind it and is judged afresh.
std::optional<QString> ManifestUpdater::takeHandOffNotice() {
  QFile log(m_options.updateDir + QStringLiteral("/helper.log"));
  if (!log.open(QIODevice::ReadWrite | QIODevice::Append)) return std::nullopt;
  // The log only grows; its last helper run is near the end.
  constexpr qint64 kTail = 64 * 1024;
  // A log of 100000 bytes is read from offset 34464; one shorter than the tail is read from 0.
  if (!log.seek(std::max<qint64>(0, log.size() - kTail))) return std::nullopt;
  const QByteArray tail = log.read(kTail);
  const qsizetype start = tail.lastIndexOf(" helper start pid=");
  if (start < 0) return std::nullopt;
  const QByteArray run = tail.mid(start);
  if (run.contains(HelperScript::kToldLine)) return std::nullopt;
  QString notice;
  // The line break in the pattern makes the mark count only at the start of a line.
  if (!run.contains("\n== done")) {
    notice = QStringLiteral("The update did not complete; %1 stays at %2.")
                 .arg(m_options.identity.name, m_options.identity.label());
  } else if (run.contains(HelperScript::kNoPreviousLine)) {
    notice = QStringLiteral("%1 is updated to %2, but no copy of the version before it could be kept.")
                 .arg(m_options.identity.name, m_options.identity.label());
  } else {
    return std::nullopt;
  }
  // Told once: the next start finds the line and stays quiet.
  log.write(QByteArray(HelperScript::kToldLine) + '\n');
  return notice;
}

QCoro::Task<> ManifestUpdater::checkAtLaunch() {
  return checkManifest(false);
}

QCoro::Task<> ManifestUpdater::checkNow() {
  return checkManifest(true);
}

// With asked set, the user gets an answer in each case: an up-to-date notice, a renewed offer or
// the error. Without it, a failure stays silent unless an update is already mandatory. A call
// during another check or an installation returns without doing anything.
QCoro::Task<> ManifestUpdater::checkManifest(bool asked) {
  if (m_checking || (m_phase != UpdatePhase::Idle && m_phase != UpdatePhase::Checking)) co_return;
  m_checking = true;
  set({.phase = UpdatePhase::Checking, .clearError = true, .clearInfo = true});
  QPointer guard(this);
  std::optional<QString> failure;
  try {
    const QString document = co_await httpGet(m_options.manifestUrl);
    if (!guard) co_return;
    const Manifest manifest = m_options.verifier.verify(document);
    const SeqStore store(m_options.updateDir);
    const qint64 highest = store.highest();
    // An equal number passes, since the same manifest is fetched again until a new one is
    // published: with 41 seen, 40 is refused and 41 accepted.
    if (manifest.seq() < highest)
      throw ManifestException(
          QStringLiteral("The update manifest is older than one already seen (%1 < %2); it was "
                         "refused.")
              .arg(manifest.seq())
              .arg(highest));
    // Read before the number is accepted, so an entry that throws here leaves the stored number as
    // it was.
    auto entry = manifest.app(m_options.identity.id);
    // The store's lock may be held by another instance of the program: wait for it elsewhere.
    auto accept = [store, seq = manifest.seq()] {
      store.accept(seq);
      return true;
    };
    co_await offThread(accept);
    if (!guard) co_return;
    m_entry = std::move(entry);
    recompute();
    // Cleared before listeners hear of the result, so one of them may start the next check.
    m_checking = false;
    if (asked && m_decision.need == UpdateNeed::None) {
      set({.phase = UpdatePhase::Idle,
           .info = QStringLiteral("%1 is up to date (%2).")
                       .arg(m_options.identity.name, m_options.identity.label())});
    } else {
      // Asking explicitly brings back an optional offer that was put off with later().
      if (asked && m_decision.need == UpdateNeed::Optional) m_dismissed = false;
      set({.phase = UpdatePhase::Idle});
    }
  } catch (const ManifestException& e) {
    failure = e.message();
  } catch (const UpdateException& e) {
    failure = e.message();
  } catch (const std::exception& e) {
    failure = QStringLiteral("Cannot check for updates: %1").arg(QString::fromUtf8(e.what()));
  }
  // The handlers above only record the text, so this one test covers them all before members are
  // touched.
  if (!guard) co_return;
  m_checking = false;
  if (failure) failCheck(asked, *failure);
}

void ManifestUpdater::failCheck(bool asked, const QString& message) {
  // The decision is the one from the last recompute, so a failed background check is still shown
  // when that decision requires an update.
  if (asked || m_decision.need == UpdateNeed::Mandatory) {
    set({.phase = UpdatePhase::Idle, .error = message});
  } else {
    set({.phase = UpdatePhase::Idle, .clearError = true});
  }
}

QCoro::Task<QString> ManifestUpdater::httpGet(const QUrl& url) {
  if (url.scheme() != QLatin1String("https"))
    throw UpdateException(QStringLiteral("The update address is not a secure web address."));
  QByteArray body;
  // The body and the handler are named locals because HttpFetch::get takes the handler by
  // reference; both live in the coroutine's frame until the transfer ends.
  const HttpFetch::ChunkHandler onChunk = [&body](const QByteArray& chunk) -> std::optional<QString> {
    body.append(chunk);
    // Tested after appending: a body of exactly the limit passes, and a larger one exceeds it by
    // at most the last chunk.
    if (body.size() > kManifestMaxBytes) return QStringLiteral("The update manifest is too large.");
    return std::nullopt;
  };
  const auto result = co_await HttpFetch::get(*m_network, url, m_options.manifestLimits, onChunk);
  switch (result.outcome) {
    case HttpFetch::Outcome::Complete:
      co_return QString::fromUtf8(body);
    case HttpFetch::Outcome::Stopped:
      throw UpdateException(result.message);
    case HttpFetch::Outcome::BadStatus:
      throw UpdateException(HttpFetch::answered(QStringLiteral("store"), result.status));
    case HttpFetch::Outcome::TimedOut:
      throw UpdateException(QStringLiteral("The update store did not answer in time."));
    case HttpFetch::Outcome::Unreachable:
      throw UpdateException(QStringLiteral("Cannot reach the update store (%1).").arg(result.message));
    case HttpFetch::Outcome::Untrusted:
      throw UpdateException(
          QStringLiteral("The update store could not be trusted (%1).").arg(result.message));
    case HttpFetch::Outcome::Failed:
      break;
  }
  // Not an UpdateException, so checkManifest() puts its own "Cannot check for updates" in front of
  // the network layer's bare reason.
  throw std::runtime_error(result.message.toStdString());
}

QCoro::Task<> ManifestUpdater::installNow() {
  if (!m_decision.release || !m_entry) {
    set({.error = QStringLiteral("There is no newer version in the update store to install.")});
    co_return;
  }
  if (m_phase != UpdatePhase::Idle || m_repairing) co_return;
  const auto currentApp = UpdateLocation::appPathFromExecutable(m_options.executablePath);
  if (const auto problem = locationProblem()) {
    set({.error = *problem});
    co_return;
  }

  // Copies, because noteSignals() may recompute the decision during the waits below; the download
  // and the check must use the same release.
  const Release release = *m_decision.release;
  const AppEntry entry = *m_entry;
  Installer installer = makeInstaller();
  set({.phase = UpdatePhase::Downloading, .progress = 0.0, .clearError = true, .clearInfo = true});
  QPointer guard(this);
  std::optional<QString> failure;
  try {
    // Named, not a temporary: GCC 12 destroys a temporary of a co_await expression twice when the
    // awaited task throws.
    const Installer::Progress onProgress = [this, guard](qint64 received, qint64 announced) {
      // The guard is captured too, as chunks may still arrive after the updater is gone. With 3 of
      // 12 MB received the progress is 0.25.
      if (guard) set({.progress = static_cast<double>(received) / static_cast<double>(announced)});
    };
    const QString archive = co_await installer.download(release, onProgress);
    if (!guard) co_return;
    set({.phase = UpdatePhase::Verifying});
    const QString app = co_await installer.unpack(archive);
    if (!guard) co_return;
    co_await installer.check(app, entry, release);
    if (!guard) co_return;
    set({.phase = UpdatePhase::Installing});
    co_await installer.handOff(*currentApp, app);
    if (!guard) co_return;
    // The helper waits for this process to end, so quitting lets the swap begin. The phase stays
    // Installing, which blocks another check or installation until then.
    quit();
    co_return;
  } catch (const UpdateException& e) {
    failure = e.message();
  } catch (const std::exception& e) {
    failure = QStringLiteral("The update failed: %1").arg(QString::fromUtf8(e.what()));
  }
  if (!guard) co_return;
  set({.phase = UpdatePhase::Idle, .error = failure});
}

void ManifestUpdater::later() {
  m_dismissed = true;
  notify();
}

void ManifestUpdater::quit() {
  if (m_options.quitApp) m_options.quitApp();
}

void ManifestUpdater::clearInfoAndError() {
  set({.clearError = true, .clearInfo = true});
}

std::optional<QString> ManifestUpdater::locationProblem() const {
  // Asked first, so an installation managed by a package manager gets that reason and not one
  // about its folder.
  if (auto managed = UpdateLocation::packageManagedProblem(m_options.executablePath, m_options.identity))
    return managed;
  return UpdateLocation::installLocationProblem(
      UpdateLocation::appPathFromExecutable(m_options.executablePath), m_options.identity.name,
      m_options.processId);
}

// Takes in what the server reports about builds. A field that is absent leaves the stored value
// alone, and listeners are notified here only if the minimum or the refusal changed.
void ManifestUpdater::noteSignals(const ServerSignals& incoming) {
  if (incoming.isEmpty()) return;
  bool minimumReplaced = false;
  if (incoming.minimumBuild && incoming.minimumBuild != m_serverMinimum) {
    m_serverMinimum = incoming.minimumBuild;
    minimumReplaced = true;
  }
  if ((incoming.refusal && incoming.refusal != m_serverRefusal) || minimumReplaced) {
    if (incoming.refusal) m_serverRefusal = incoming.refusal;
    recompute();
    notify();
  }
  const qint64 build = m_options.identity.build;
  // Uses the decision just recomputed, so a raised minimum can trigger a check even without a
  // newer latest build.
  if ((incoming.latestBuild && *incoming.latestBuild > build) || m_decision.need == UpdateNeed::Mandatory) {
    const qint64 followed = incoming.latestBuild.value_or(build);
    // One check per build number: on build 40, a reported 42 starts a check once, repeats of 42 do
    // nothing and 43 starts another. With no latest build reported, the own number 40 serves as
    // the key. The task is not awaited; it runs on by itself.
    if (m_followedUp.insert(followed).second) checkManifest(false);
  }
}
