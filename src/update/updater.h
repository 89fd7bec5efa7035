#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "update/app_identity.h"
#include "update/server_signals.h"
#include "update/update_decision.h"
#include "update/update_engine.h"
#include "update/update_module.h"
#include "update/update_phase.h"

// The program's one owner of update state, and what the update interface reads: it emits changed()
// after every change. The work is its engine's, from the update module, which the program's updater
// opens at start(), after the first frame, on a pool thread (the file checks and the dynamic loader's
// work), then makes the engine on its own thread; until then it reads as idle with nothing to offer,
// and keeps the server signals the gRPC channel layer feeds it (see server_signals.h) for the engine.
// Without a module it stays so: a check the operator asks for shows why updates are unavailable.
class Updater final : public QObject {
  Q_OBJECT

 public:
  // Opens the update module; runs on a pool thread.
  using Opener = std::function<UpdateModule::Opened()>;

  // Creates the program's updater, whose engine start() loads from the update module beside App,
  // and registers it. Called once, before the interface starts.
  static Updater* install(const AppIdentity& identity);
  // The registered updater, or null when none is installed.
  static Updater* installed();

  // An updater with its engine from the start (the tests and tools, which link the engine).
  explicit Updater(std::unique_ptr<UpdateEngine> engine, QObject* parent = nullptr);
  // An updater whose engine start() makes from the module opener opens.
  Updater(AppIdentity identity, Opener opener, QObject* parent = nullptr);
  ~Updater() override;

  // Makes this the updater installed() yields.
  void registerInstance();

  const AppIdentity& identity() const { return m_identity; }
  const UpdateDecision& decision() const;
  UpdatePhase phase() const;
  std::optional<double> progress() const;
  const std::optional<QString>& error() const;
  const std::optional<QString>& info() const;
  bool dismissed() const;
  // Whether the engine is there (from the start, or made by start()).
  bool loaded() const { return m_engine != nullptr; }
  // Why there is no engine after start(), or none.
  const std::optional<QString>& unavailable() const { return m_unavailable; }

  // Loads the engine when there is none yet (the interface goes on meanwhile), then runs its start:
  // the repair of a hand-off stopped half-way, then the launch check.
  QCoro::Task<> start();
  // A quiet check: failures show only while the update is mandatory.
  QCoro::Task<> checkAtLaunch();
  // The operator asked: the failure or the up-to-date information always shows.
  QCoro::Task<> checkNow();
  // Installs the offered release; on success the program quits.
  QCoro::Task<> installNow();
  void later();
  void quit();
  void clearInfoAndError();
  // Why this copy cannot replace itself, or none.
  std::optional<QString> locationProblem() const;
  // One set of response metadata read by the channel layer; UI thread only.
  void noteSignals(const ServerSignals& incoming);

 signals:
  void changed();

 private:
  void attach(std::unique_ptr<UpdateEngine> engine);
  void showUnavailable();

  AppIdentity m_identity;
  Opener m_opener;
  bool m_opening = false;
  // The operator asked for a check while the module was opening.
  bool m_checkWhenOpen = false;
  std::unique_ptr<UpdateEngine> m_engine;
  // Until the engine comes: what reads stay at, and the signals it is to hear.
  UpdateDecision m_noDecision;
  std::optional<QString> m_error;
  std::optional<QString> m_noInfo;
  std::optional<QString> m_unavailable;
  std::vector<ServerSignals> m_pendingSignals;
};
