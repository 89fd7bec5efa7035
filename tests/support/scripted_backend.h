#pragma once

#include <exception>
#include <optional>
#include <vector>

#include <QCoro/QCoroSignal>
#include <QObject>

#include "api/backend.h"
#include "core/auth_api.h"

// A sign-in service whose answers the test gives, one attempt at a time.
class ScriptedSignIn final : public QObject, public AuthApi {
  Q_OBJECT

 public:
  std::vector<LoginRequest> logins;
  int logoutCalls = 0;

  QCoro::Task<SessionState> login(LoginRequest request) override {
    logins.push_back(request);
    co_await qCoro(this, &ScriptedSignIn::settled);
    if (m_error) std::rethrow_exception(m_error);
    co_return SessionState(*m_answer);
  }
  QCoro::Task<SessionState> refresh(SessionState state) override { co_return state; }
  QCoro::Task<void> logout(SessionState) override {
    ++logoutCalls;
    co_return;
  }

  void succeed(SessionState answer) {
    m_answer = std::move(answer);
    m_error = nullptr;
    emit settled();
  }
  template <typename E>
  void fail(E error) {
    m_error = std::make_exception_ptr(std::move(error));
    emit settled();
  }

 signals:
  void settled();

 private:
  std::optional<SessionState> m_answer;
  std::exception_ptr m_error;
};

// A live-looking backend for screens that only sign in or show no service data.
class ScriptedBackend final : public Backend {
 public:
  ScriptedSignIn signIn;

  ActivationApi* activation() override { return nullptr; }
  AssuranceApi* assurance() override { return nullptr; }
  AuthApi* auth() override { return &signIn; }
  bool isLive() const override { return true; }
};

inline SessionState signedInAs(const QString& role, const QString& subject = QStringLiteral("anvik")) {
  return SessionState{.accessToken = QStringLiteral("token"),
                      .refreshToken = QStringLiteral("refresh"),
                      .expiresAt = QDateTime::currentDateTimeUtc().addSecs(900),
                      .operatorId = QStringLiteral("demo-b"),
                      .operatorName = QStringLiteral("Demo B"),
                      .subject = subject,
                      .role = role};
}
