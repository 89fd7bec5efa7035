#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QTest>

#include "core/api_exception.h"
#include "core/auth_api.h"
#include "core/session.h"
#include "fake/fake_backend.h"
#include "fake/fake_store.h"
#include "fake_small_world.h"

// The outcome of one service call, waited for on the event loop.
template <class T>
struct Outcome {
  bool done = false;
  std::optional<T> value;
  std::optional<ApiException> error;

  bool ok() const { return done && value.has_value(); }
  int code() const { return error ? error->code() : 0; }
  varnet::activation::v1::ErrorReason reason() const {
    return error ? error->reason() : varnet::activation::v1::ERROR_REASON_UNSPECIFIED;
  }
};

template <class T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
  try {
    T value = co_await std::move(task);
    out->value = std::move(value);
  } catch (const ApiException& error) {
    out->error = error;
  }
  out->done = true;
}

// Starts a call as a screen would; it is answered on the event loop.
template <class T>
std::shared_ptr<Outcome<T>> launch(QCoro::Task<T> task) {
  auto out = std::make_shared<Outcome<T>>();
  capture(std::move(task), out);
  return out;
}

// Runs a call to its end: started, then answered on the event loop.
template <class T>
Outcome<T> call(QCoro::Task<T> task) {
  const auto out = launch(std::move(task));
  // A call that never ends shows as not done: every check on it then fails.
  (void)QTest::qWaitFor([&] { return out->done; }, 5000);
  return *out;
}

// The session's sign-in client, counting the refreshes that reach the demo's sign-in.
class CountingAuth final : public AuthApi {
 public:
  explicit CountingAuth(AuthApi* inner) : m_inner(inner) {}

  QCoro::Task<SessionState> login(LoginRequest request) override {
    return m_inner->login(std::move(request));
  }
  QCoro::Task<SessionState> refresh(SessionState state) override {
    ++refreshes;
    return m_inner->refresh(std::move(state));
  }
  QCoro::Task<void> logout(SessionState state) override { return m_inner->logout(std::move(state)); }

  int refreshes = 0;

 private:
  AuthApi* m_inner;
};

struct FakeDemoSetup {
  // Empty: the demo's seeded world.
  std::optional<FakeWorld> world{};
  bool simulateActivity = false;
  // The seeded world's history is built at the first call that needs it.
  bool historyLater = false;
};

// A demo backend on a clock the test moves, with no latency and no timers of its own.
class FakeDemo {
 public:
  using Setup = FakeDemoSetup;

  static QDateTime start() {
    return QDateTime::fromString(QStringLiteral("2026-03-02T10:00:00Z"), Qt::ISODate);
  }
  // The demo's operators, users and catalogue, and nothing else yet.
  static SmallWorld smallWorld() { return SmallWorld(start()); }

  explicit FakeDemo(Setup setup = {})
      : store(FakeStoreOptions{.clock = [this] { return now; },
                               .autoTick = false,
                               .simulateActivity = setup.simulateActivity,
                               .syncDelay = std::chrono::milliseconds(1000),
                               .seed = 20261216,
                               .world = std::move(setup.world),
                               .historyLater = setup.historyLater}),
        backend(FakeBackend::Options{
            .session = &session, .store = &store, .latency = std::chrono::milliseconds(0)}),
        auth(backend.auth()) {
    session.setAuth(&auth);
    session.setClock([this] { return now; });
  }
  explicit FakeDemo(SmallWorld world) : FakeDemo(Setup{.world = std::move(world.world)}) {}

  // Signs in through the sign-in interface; false when refused.
  bool signIn(const QString& operatorId, const QString& user) {
    const auto answer = call(backend.auth()->login(LoginRequest{.operatorId = operatorId,
                                                                .user = user,
                                                                .password = QStringLiteral("correct horse"),
                                                                .totp = QStringLiteral("246810")}));
    if (!answer.ok()) return false;
    session.signIn(*answer.value);
    return true;
  }

  void advance(qint64 ms) {
    now = now.addMSecs(ms);
    store.tick();
  }

  ActivationApi* activation() { return backend.activation(); }
  AssuranceApi* assurance() { return backend.assurance(); }

  QDateTime now = start();
  FakeStore store;
  Session session;
  FakeBackend backend;
  CountingAuth auth;
};
