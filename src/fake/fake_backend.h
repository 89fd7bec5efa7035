#pragma once

#include <chrono>
#include <memory>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include "api/backend.h"
#include "fake/fake_actor.h"

class FakeActivationApi;
class FakeAssuranceApi;
class FakeAuthApi;
class FakeStore;
class Session;

// The demo backend: the three service interfaces over a FakeStore, answering after a short
// simulated latency on the UI thread. The caller is whoever the session says is signed in.
class FakeBackend final : public QObject, public Backend {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDefaultLatency{180};

  struct Options {
    Session* session = nullptr;
    // Null: the backend makes its own store with the product's settings.
    FakeStore* store = nullptr;
    std::chrono::milliseconds latency = kDefaultLatency;
  };

  explicit FakeBackend(const Options& options, QObject* parent = nullptr);
  ~FakeBackend() override;

  ActivationApi* activation() override;
  AssuranceApi* assurance() override;
  AuthApi* auth() override;
  bool isLive() const override { return false; }

  FakeStore* store() const { return m_store; }
  std::chrono::milliseconds latency() const { return m_latency; }
  void setLatency(std::chrono::milliseconds latency) { m_latency = latency; }

  // The signed-in caller. Throws ApiException (UNAUTHENTICATED) when nobody is signed in.
  FakeActor actor() const;
  // Waits out the simulated latency. Throws ApiException (CANCELLED) when the backend went away
  // meanwhile, so that no caller touches it afterwards.
  QCoro::Task<> pause();

 private:
  QPointer<Session> m_session;
  FakeStore* m_store;
  std::chrono::milliseconds m_latency;
  std::unique_ptr<FakeActivationApi> m_activation;
  std::unique_ptr<FakeAssuranceApi> m_assurance;
  std::unique_ptr<FakeAuthApi> m_auth;
};
