#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>

// Runs a task on the event loop until it ends (or the limit passes) and keeps its value or its
// failure, so a test can look at either.
template <typename T>
struct Settled {
  bool done = false;
  std::optional<T> value;
  std::exception_ptr error;

  template <typename E>
  std::optional<E> errorAs() const {
    if (!error) return std::nullopt;
    try {
      std::rethrow_exception(error);
    } catch (const E& e) {
      return e;
    } catch (...) {
      return std::nullopt;
    }
  }
};

struct Nothing {};

namespace settledetail {

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task,
                          std::shared_ptr<Settled<std::conditional_t<std::is_void_v<T>, Nothing, T>>> out) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      out->value.emplace();
    } else {
      out->value.emplace(co_await std::move(task));
    }
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}

}  // namespace settledetail

template <typename T>
auto settle(QCoro::Task<T> task, int limitMs = 15000) {
  using Value = std::conditional_t<std::is_void_v<T>, Nothing, T>;
  auto out = std::make_shared<Settled<Value>>();
  settledetail::capture<T>(std::move(task), out);
  QDeadlineTimer limit(limitMs);
  while (!out->done && !limit.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return *out;
}
