#pragma once

#include <functional>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "update/app_identity.h"
#include "update/server_signals.h"
#include "update/update_decision.h"
#include "update/update_phase.h"

// What the update module does for the program: the manifest check, the installation and the
// hand-off, behind an interface of plain values, so App needs none of the network stack, OpenSSL or
// libarchive the module links. Updater holds one once the module is loaded; UI thread only.
class UpdateEngine {
 public:
  UpdateEngine() = default;
  UpdateEngine(const UpdateEngine&) = delete;
  UpdateEngine& operator=(const UpdateEngine&) = delete;
  virtual ~UpdateEngine() = default;

  // Called after every change of what the getters read.
  virtual void setChangeHandler(std::function<void()> handler) = 0;

  virtual const AppIdentity& identity() const = 0;
  virtual const UpdateDecision& decision() const = 0;
  virtual UpdatePhase phase() const = 0;
  virtual std::optional<double> progress() const = 0;
  virtual const std::optional<QString>& error() const = 0;
  virtual const std::optional<QString>& info() const = 0;
  virtual bool dismissed() const = 0;

  virtual QCoro::Task<> start() = 0;
  virtual QCoro::Task<> checkAtLaunch() = 0;
  virtual QCoro::Task<> checkNow() = 0;
  virtual QCoro::Task<> installNow() = 0;
  virtual void later() = 0;
  virtual void quit() = 0;
  virtual void clearInfoAndError() = 0;
  virtual std::optional<QString> locationProblem() const = 0;
  virtual void noteSignals(const ServerSignals& incoming) = 0;
};

// The module's one export: an engine with this build's settings for identity, or null when the
// module was built against another form of this interface (abi differs from kUpdateEngineAbi).
inline constexpr int kUpdateEngineAbi = 1;
using CreateUpdateEngine = UpdateEngine* (*)(int abi, const AppIdentity& identity);
inline constexpr const char* kCreateUpdateEngineSymbol = "orvelCreateUpdateEngine";
