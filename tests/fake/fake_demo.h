#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QTest>

#include "core/api_exception.h"
#include "core/session.h"
#include "fake/fake_backend.h"
#include "fake/fake_store.h"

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

// Runs a call to its end as a screen would: started, then answered on the event loop.
template <class T>
Outcome<T> call(QCoro::Task<T> task) {
  auto out = std::make_shared<Outcome<T>>();
  capture(std::move(task), out);
  // A call that never ends shows as not done: every check on it then fails.
  (void)QTest::qWaitFor([&] { return out->done; }, 5000);
  return *out;
}

// A demo backend on a clock the test moves, with no latency and no timers of its own.
class FakeDemo {
 public:
  static QDateTime start() {
    return QDateTime::fromString(QStringLiteral("2026-03-02T10:00:00Z"), Qt::ISODate);
  }

  explicit FakeDemo(bool simulateActivity = false)
      : store(FakeStoreOptions{.clock = [this] { return now; },
                               .autoTick = false,
                               .simulateActivity = simulateActivity,
                               .syncDelay = std::chrono::milliseconds(1000),
                               .seed = 20261216}),
        backend(FakeBackend::Options{
            .session = &session, .store = &store, .latency = std::chrono::milliseconds(0)}) {
    session.setAuth(backend.auth());
    session.setClock([this] { return now; });
  }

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
};
