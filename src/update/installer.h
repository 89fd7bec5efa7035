#pragma once

#include <chrono>
#include <functional>

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include "update/app_entry.h"
#include "update/app_identity.h"
#include "update/http_fetch.h"
#include "update/release.h"
#include "update/tool_paths.h"

class QNetworkAccessManager;

// Downloads, unpacks and checks one release, then hands the swap to the helper script. Every
// failure is an UpdateException carrying the sentence the operator sees.
class Installer final {
 public:
  struct Options {
    AppIdentity identity;
    QString updateDir;
    ToolPaths tools;
    // Key ids to base64 Ed25519 public keys: the keys a bundle's file list must be signed with where
    // there is no codesign (see BundleSignature).
    QMap<QString, QString> trustedKeys{};
    QNetworkAccessManager* network = nullptr;
    // The process the helper waits for before it touches anything.
    qint64 processId = 0;
    int helperWaitTicks = 600;
    // The overall limit is the least a download is given; a large archive gets longer.
    HttpFetch::Limits limits = kDownloadLimits;
    // The slowest transfer a download is allowed to be, in bytes per second.
    qint64 slowestRate = kSlowestRate;
    // For tests: told the name of each step that may wait on the disk ("write", "sync", "links")
    // on the thread that runs it, which is never the UI thread.
    std::function<void(const char* step)> diskStep{};
    // The most the download holds in memory waiting for the disk; past it, it stops reading.
    qint64 writeAhead = kWriteAhead;
  };

  static constexpr HttpFetch::Limits kDownloadLimits{.connect = std::chrono::seconds(15),
                                                     .headers = std::chrono::seconds(30),
                                                     .betweenChunks = std::chrono::seconds(60),
                                                     .overall = std::chrono::minutes(10)};
  static constexpr qint64 kSlowestRate = 64 * 1024;
  static constexpr qint64 kWriteAhead = 4 * 1024 * 1024;

  using Progress = std::function<void(qint64 received, qint64 announced)>;

  explicit Installer(Options options) : m_options(std::move(options)) {}

  QString stagingDir() const { return m_options.updateDir + QStringLiteral("/staging"); }
  QString previousDir() const { return m_options.updateDir + QStringLiteral("/previous"); }
  QString logPath() const { return m_options.updateDir + QStringLiteral("/helper.log"); }
  // The bundle's executable, relative to the bundle, as the release tool lays it out.
  QString executablePath() const { return QStringLiteral("Contents/MacOS/") + m_options.identity.id; }

  // How long a download of this many bytes may take from start to end.
  std::chrono::milliseconds downloadDeadline(qint64 size) const;

  // Yields the verified archive.
  QCoro::Task<QString> download(const Release& release, const Progress& progress);
  // Yields the unpacked application bundle. The archive's declared sizes must fit the free space
  // first, and what it really unpacks to may not exceed them; on any failure staging is cleared.
  QCoro::Task<QString> unpack(const QString& archive);
  QCoro::Task<> check(const QString& app, const AppEntry& entry, const Release& release);
  // Completes once the helper runs; the caller quits next.
  QCoro::Task<> handOff(const QString& currentApp, const QString& newApp);
  // When a helper was stopped in the middle of a swap, puts one whole app back in place and clears
  // the swap's leftovers. Nothing happens on an ordinary start.
  QCoro::Task<> repairHandOff();

 private:
  QCoro::Task<QString> plistValue(const QString& plist, const QString& key);
  QCoro::Task<> checkSignature(const QString& app);
  // Deletes a folder with its contents, read-only parts included; true when it is gone.
  QCoro::Task<bool> removeAll(const QString& path);

  Options m_options;
};
