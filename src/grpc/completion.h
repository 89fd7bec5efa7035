#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

// A value that arrives later, awaitable by one coroutine on the UI thread. The first complete()
// wins and later ones are ignored, which lets a time limit race the answer it guards. Copies
// share the same slot. complete() runs on the UI thread only; it resumes the waiter inline.
template <typename T>
class Completion final {
 public:
  Completion() : m_state(std::make_shared<State>()) {}

  bool isDone() const { return m_state->value.has_value(); }

  void complete(T value) const {
    if (m_state->value) return;
    m_state->value.emplace(std::move(value));
    if (auto waiter = std::exchange(m_state->waiter, {})) waiter.resume();
  }

  bool await_ready() const noexcept { return m_state->value.has_value(); }
  void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
  T await_resume() { return std::move(*m_state->value); }

 private:
  struct State {
    std::optional<T> value;
    std::coroutine_handle<> waiter;
  };
  std::shared_ptr<State> m_state;
};
