#pragma once

#include <exception>
#include <map>
#include <optional>
#include <vector>

#include <QCoro/QCoroSignal>
#include <QObject>

#include "core/auth_api.h"

// An AuthApi whose refreshes wait until the test releases them, so interleavings can be staged.
class ScriptedAuth final : public QObject, public AuthApi {
  Q_OBJECT

 public:
  int refreshCalls = 0;
  int logoutCalls = 0;
  std::vector<SessionState> refreshedFrom;

  QCoro::Task<SessionState> login(LoginRequest) override { throw std::logic_error("login is not scripted"); }

  // Refresh number n (from 0) waits until the test settles number n.
  QCoro::Task<SessionState> refresh(SessionState state) override {
    const int id = refreshCalls++;
    refreshedFrom.push_back(state);
    while (co_await qCoro(this, &ScriptedAuth::released) != id) {
    }
    Outcome outcome = m_outcomes.at(id);
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return *outcome.answer;
  }

  QCoro::Task<void> logout(SessionState) override {
    ++logoutCalls;
    co_return;
  }

  // Settle the latest refresh, or refresh number id.
  void succeed(SessionState answer, int id = -1) { settle(id, Outcome{std::move(answer), nullptr}); }
  template <typename E>
  void fail(E error, int id = -1) {
    settle(id, Outcome{std::nullopt, std::make_exception_ptr(std::move(error))});
  }

 signals:
  void released(int id);

 private:
  struct Outcome {
    std::optional<SessionState> answer;
    std::exception_ptr error;
  };

  void settle(int id, Outcome outcome) {
    if (id < 0) id = refreshCalls - 1;
    m_outcomes[id] = std::move(outcome);
    emit released(id);
  }

  std::map<int, Outcome> m_outcomes;
};
