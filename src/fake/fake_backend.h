#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include "activation/v1/activation.pb.h"
#include "api/backend.h"
#include "core/api_exception.h"
#include "fake/fake_actor.h"

class FakeActivationApi;
class FakeAssuranceApi;
class FakeAuthApi;
class FakeStore;
class Session;

// The demo backend: the three service interfaces over a FakeStore, answering after a short
// simulated latency on the UI thread. Calls carry the session's access token as the live client's
// do, and the store checks it as the service would: a token past its fifteen minutes is refreshed
// (one refresh shared by every call that needs it), a refused one is retried once with a forced
// refresh, and a refresh the store refuses ends the session.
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

  // The request meta the live client sends: the session's operator (empty when signed out), and
  // for a write the given idempotency key, or a new one.
  varnet::activation::v1::RequestMeta readMeta() const;
  varnet::activation::v1::RequestMeta writeMeta(const QString& idempotencyKey = {}) const;

  // One unary call: the session's token, the latency, the store's answer to the caller the token
  // belongs to. A token the store refuses is refreshed by force and the call made once more. Fails
  // with UNAUTHENTICATED when nobody is signed in, and with UNAVAILABLE "Error making call: ..."
  // when no token can be had (the refresh was refused, and the session ended with it).
  template <class Answer, class Request>
  QCoro::Task<Answer> call(Answer (FakeStore::*method)(const FakeActor&, const Request&), Request request);

  // The caller of a watch, which is never retried: the store's refusal of the token is the watch's.
  QCoro::Task<FakeActor> watchCaller();

  // Waits out the simulated latency. Throws ApiException (CANCELLED) when the backend went away
  // meanwhile, so that no caller touches it afterwards.
  QCoro::Task<> pause();

 private:
  template <class Answer, class Request>
  QCoro::Task<Answer> attempt(Answer (FakeStore::*method)(const FakeActor&, const Request&),
                              const Request& request, bool forceRefresh);
  QCoro::Task<QString> bearer(bool forceRefresh);
  // What the service checks first: the token known, and not past its life.
  FakeActor authenticate(const QString& accessToken) const;
  bool signedIn() const;
  static ApiException closed();

  QPointer<Session> m_session;
  FakeStore* m_store;
  std::chrono::milliseconds m_latency;
  std::unique_ptr<FakeActivationApi> m_activation;
  std::unique_ptr<FakeAssuranceApi> m_assurance;
  std::unique_ptr<FakeAuthApi> m_auth;
};

template <class Answer, class Request>
QCoro::Task<Answer> FakeBackend::call(Answer (FakeStore::*method)(const FakeActor&, const Request&),
                                      Request request) {
  QPointer<FakeBackend> guard(this);
  std::optional<ApiException> refused;
  try {
    co_return co_await attempt(method, request, false);
  } catch (const ApiException& error) {
    if (error.code() != ApiException::kUnauthenticated) throw;
    refused = error;
  }
  if (!guard || !signedIn()) throw *refused;
  co_return co_await attempt(method, request, true);
}

template <class Answer, class Request>
QCoro::Task<Answer> FakeBackend::attempt(Answer (FakeStore::*method)(const FakeActor&, const Request&),
                                         const Request& request, bool forceRefresh) {
  QPointer<FakeBackend> guard(this);
  const QString token = co_await bearer(forceRefresh);
  if (!guard) throw closed();
  co_await pause();
  co_return (m_store->*method)(authenticate(token), request);
}
