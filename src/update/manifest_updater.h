#pragma once

#include <functional>
#include <optional>
#include <set>

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "update/app_entry.h"
#include "update/app_identity.h"
#include "update/http_fetch.h"
#include "update/installer.h"
#include "update/manifest_verifier.h"
#include "update/server_signals.h"
#include "update/tool_paths.h"
#include "update/update_decision.h"
#include "update/update_engine.h"
#include "update/update_phase.h"

// The update module's engine: checks the signed manifest, keeps the decision, runs an installation,
// and calls the change handler after every change. The program reaches it through Updater, which the
// update interface reads and the gRPC channel layer feeds with server signals (see server_signals.h).
class ManifestUpdater final : public QObject, public UpdateEngine {
  Q_OBJECT

 public:
  struct Options {
    AppIdentity identity;
    QUrl manifestUrl;
    QString updateDir;
    ManifestVerifier verifier;
    // Full path of the running executable.
    QString executablePath;
    ToolPaths tools;
    qint64 processId = 0;
    // Asks the platform to end the program.
    std::function<void()> quitApp;
    int helperWaitTicks = 600;
    HttpFetch::Limits manifestLimits = kManifestLimits;
    // The archive's limits; its overall deadline grows with its size (see Installer).
    HttpFetch::Limits downloadLimits = Installer::kDownloadLimits;
    qint64 slowestDownloadRate = Installer::kSlowestRate;
  };

  static constexpr HttpFetch::Limits kManifestLimits{.connect = std::chrono::seconds(10),
                                                     .headers = std::chrono::seconds(15),
                                                     .betweenChunks = std::chrono::seconds(15),
                                                     .overall = std::chrono::seconds(30)};
  static constexpr qint64 kManifestMaxBytes = 1'048'576;

  // This build's settings for the identity.
  static Options defaults(const AppIdentity& identity);

  explicit ManifestUpdater(Options options, QObject* parent = nullptr);
  ~ManifestUpdater() override;

  void setChangeHandler(std::function<void()> handler) override { m_changed = std::move(handler); }

  const AppIdentity& identity() const override { return m_options.identity; }
  const UpdateDecision& decision() const override { return m_decision; }
  UpdatePhase phase() const override { return m_phase; }
  std::optional<double> progress() const override { return m_progress; }
  const std::optional<QString>& error() const override { return m_error; }
  const std::optional<QString>& info() const override { return m_info; }
  bool dismissed() const override { return m_dismissed; }

  // What a start of the program runs: the repair of a hand-off stopped half-way, then the launch
  // check. No installation starts before the repair has ended. When the last hand-off did not swap
  // (its helper log has no "== done"), the information says the update did not complete.
  QCoro::Task<> start() override;
  // A quiet check: failures show only while the update is mandatory.
  QCoro::Task<> checkAtLaunch() override;
  // The operator asked: the failure or the up-to-date information always shows.
  QCoro::Task<> checkNow() override;
  // Installs the offered release; on success the program quits.
  QCoro::Task<> installNow() override;
  void later() override;
  void quit() override;
  void clearInfoAndError() override;
  // Why this copy cannot replace itself, or none.
  std::optional<QString> locationProblem() const override;
  // One set of response metadata read by the channel layer; UI thread only.
  void noteSignals(const ServerSignals& incoming) override;

 private:
  struct Change {
    std::optional<UpdatePhase> phase = std::nullopt;
    std::optional<double> progress = std::nullopt;
    std::optional<QString> error = std::nullopt;
    std::optional<QString> info = std::nullopt;
    bool clearError = false;
    bool clearInfo = false;
  };

  void set(const Change& change);
  void notify() const;
  void recompute();
  QCoro::Task<> checkManifest(bool asked);
  void failCheck(bool asked, const QString& message);
  QCoro::Task<QString> httpGet(const QUrl& url);
  Installer makeInstaller() const;
  // What the last helper run leaves to tell the operator, once: a hand-off that did not swap, or a
  // swap that kept no copy of the replaced program.
  std::optional<QString> takeHandOffNotice();

  Options m_options;
  QNetworkAccessManager* m_network;
  UpdateDecision m_decision;
  UpdatePhase m_phase = UpdatePhase::Idle;
  std::optional<double> m_progress;
  std::optional<QString> m_error;
  std::optional<QString> m_info;
  bool m_dismissed = false;
  std::optional<AppEntry> m_entry;
  std::optional<qint64> m_serverMinimum;
  std::optional<QString> m_serverRefusal;
  std::set<qint64> m_followedUp;
  bool m_checking = false;
  bool m_repairing = false;
  std::function<void()> m_changed;
};
