#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QTimer>

#include "core/api_exception.h"
#include "core/auth_api.h"

// An AuthApi whose refreshes answer at once with "fresh-<n>" tokens, or fail as the test says.
class TestAuth final : public QObject, public AuthApi {
 public:
  int refreshCalls = 0;
  int logoutCalls = 0;
  std::optional<ApiException> refreshFailure;
  // A refresh that fails with something that is no std::exception at all.
  bool refreshThrowsForeign = false;
  std::chrono::milliseconds refreshDelay{1};

  QCoro::Task<SessionState> login(LoginRequest) override { throw std::logic_error("login is not scripted"); }

  QCoro::Task<SessionState> refresh(SessionState state) override {
    ++refreshCalls;
    // A real refresh resumes later, never inline.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(refreshDelay);
    co_await timer;
    if (refreshFailure) throw *refreshFailure;
    if (refreshThrowsForeign) throw 42;
    state.accessToken = QStringLiteral("fresh-%1").arg(refreshCalls);
    state.expiresAt = QDateTime::currentDateTimeUtc().addSecs(900);
    co_return state;
  }

  QCoro::Task<void> logout(SessionState) override {
    ++logoutCalls;
    co_return;
  }
};

// Zero or negative secondsLeft gives a state that has already expired.
inline SessionState signedInAs(const QString& operatorId, const QString& token, qint64 secondsLeft = 900) {
  SessionState state;
  state.accessToken = token;
  state.refreshToken = QStringLiteral("refresh-") + token;
  state.expiresAt = QDateTime::currentDateTimeUtc().addSecs(secondsLeft);
  state.operatorId = operatorId;
  state.operatorName = operatorId;
  state.subject = QStringLiteral("anvik");
  state.role = QStringLiteral("approver");
  return state;
}
