/*
 * Carries the outcome of one token refresh from the coroutine that runs it to the callers that
 * wait for it. Either succeed() or fail() stores the outcome first and then goes through finish().
 */
#pragma once

#include <exception>
#include <optional>

#include <QObject>

#include "core/session_state.h"

// The one token refresh that every waiting caller shares. Holds its outcome once finished.
class RefreshOperation final : public QObject {
  Q_OBJECT

 public:
  explicit RefreshOperation(int generation) : m_generation(generation) {}

  int generation() const { return m_generation; }
  bool isFinished() const { return m_finished; }
  const std::optional<SessionState>& result() const { return m_result; }
  std::exception_ptr error() const { return m_error; }

  void succeed(SessionState state) {
    m_result = std::move(state);
    finish();
  }
  void fail(std::exception_ptr error) {
    m_error = error;
    finish();
  }

 signals:
  void finished();

 private:
  void finish() {
    // Raised before the signal, because directly connected slots run inside the emit and may read
    // the outcome there.
    m_finished = true;
    emit finished();
  }

  int m_generation;
  bool m_finished = false;
  std::optional<SessionState> m_result;
  std::exception_ptr m_error;
};
