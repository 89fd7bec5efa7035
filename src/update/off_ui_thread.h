#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QThread>

namespace offuithread {

template <typename T>
struct Result {
  std::optional<T> value;
  std::exception_ptr error;
};

// Suspends the caller while work runs on a thread of its own; one queued invocation resumes the
// caller on the UI thread with the result or the exception.
template <typename T>
class Awaiter final {
 public:
  explicit Awaiter(std::function<T()> work)
      : m_work(std::move(work)), m_result(std::make_shared<Result<T>>()) {}

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiter) {
    QThread* thread = QThread::create([work = std::move(m_work), result = m_result, waiter] {
      try {
        result->value.emplace(work());
      } catch (...) {
        result->error = std::current_exception();
      }
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
  }
  T await_resume() {
    if (m_result->error) std::rethrow_exception(m_result->error);
    return std::move(*m_result->value);
  }

 private:
  std::function<T()> m_work;
  std::shared_ptr<Result<T>> m_result;
};

}  // namespace offuithread

// Runs file-system work that may wait (a lock another process holds, a sync to disk) off the UI
// thread; the caller resumes on the UI thread with its result, or its exception rethrown. The work
// must own everything it touches: the caller may be gone when it ends.
template <typename T>
QCoro::Task<T> offUiThread(std::function<T()> work) {
  co_return co_await offuithread::Awaiter<T>(std::move(work));
}
