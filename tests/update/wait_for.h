#pragma once

#include <exception>
#include <optional>

#include <QEventLoop>

#include <qcoro/qcorotask.h>

// Runs a task to its end in a nested event loop and rethrows what it threw; QCoro's own waitFor
// would wait forever for a task that throws.
class WaitFor final {
 public:
  template <typename T>
  static T result(QCoro::Task<T>&& task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<Stored<T>> value;
    auto runner = run(std::move(task), loop, done, error, value);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(value->value);
  }

 private:
  template <typename T>
  struct Stored {
    T value;
  };

  template <typename T>
  static QCoro::Task<> run(QCoro::Task<T> task, QEventLoop& loop, bool& done, std::exception_ptr& error,
                           std::optional<Stored<T>>& value) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await task;
      } else {
        T produced = co_await task;
        value.emplace(Stored<T>{std::move(produced)});
      }
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    loop.quit();
  }
};

template <>
struct WaitFor::Stored<void> {};
