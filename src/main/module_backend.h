#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include "api/backend.h"
#include "update/module_file.h"

class Session;

// The live backend as a live App holds it: a stand-in for the one in the live module (AppLive,
// which holds the live service access and grpc++), so that neither loads before the first frame.
// start() opens the module on a pool thread (the console answers input meanwhile) and, back on the
// UI thread, makes the module's backend. A call made before then waits for it; if the module cannot
// be opened, it is logged once and every call fails with UNAVAILABLE and a message saying why (the
// sign-in screen shows it), and the console stays usable.
class ModuleBackend final : public QObject, public Backend {
  Q_OBJECT

 public:
  // Opens the module; runs on a pool thread.
  using Opener = std::function<ModuleFile::Opened()>;

  ModuleBackend(Session* session, QByteArray authorityPem, Opener opener = &openFromFixedPath,
                QObject* parent = nullptr);
  ~ModuleBackend() override;

  ActivationApi* activation() override;
  AssuranceApi* assurance() override;
  AuthApi* auth() override;
  bool isLive() const override { return true; }

  // Starts opening the module, the first time; a call made before it starts it too.
  void start();
  // Whether the module's answer is in: its backend, or why there is none.
  bool isSettled() const { return m_settled; }
  // The module's backend; null until it is open, and for good when it could not be opened.
  Backend* loaded() const { return m_loaded.get(); }
  // Why the module could not be opened; empty otherwise.
  const QString& problem() const { return m_problem; }

  // The module's backend, once the module is open. Throws ApiException (UNAVAILABLE, saying why)
  // when it could not be opened, or when this stand-in went while the call waited.
  QCoro::Task<Backend*> ready();

  // The live module beside the library holding this code.
  static ModuleFile::Opened openFromFixedPath();

 signals:
  void settled();

 private:
  QCoro::Task<> open();
  void settle(const ModuleFile::Opened& opened);

  Session* m_session;
  QByteArray m_authorityPem;
  Opener m_opener;
  bool m_started = false;
  bool m_settled = false;
  QString m_problem;
  // Declared before the forwarding clients, so that it goes after them.
  std::unique_ptr<Backend> m_loaded;
  std::unique_ptr<ActivationApi> m_activation;
  std::unique_ptr<AssuranceApi> m_assurance;
  std::unique_ptr<AuthApi> m_auth;
};
