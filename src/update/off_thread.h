#pragma once

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

// Runs file work that takes time or may wait (unpacking, hashing a bundle, a lock another process
// holds) on a pool thread and resumes the awaiting coroutine on its own thread when the answer is
// there: the future's watcher delivers the result, or the work's exception rethrown, by a queued
// call, the one place where the update layer crosses threads. The work takes everything by value;
// if the awaiting coroutine is gone by then, the answer is dropped. Pass the work as a named local:
// GCC 12 destroys a temporary inside a co_await expression twice. A pool of one thread runs its
// works one after another, in the order they were given.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> offThread(Work work,
                                                  QThreadPool* pool = QThreadPool::globalInstance()) {
  using Result = std::invoke_result_t<Work>;
  auto promise = std::make_shared<QPromise<Result>>();
  QFuture<Result> future = promise->future();
  promise->start();
  pool->start([promise, work = std::move(work)]() mutable {
    try {
      promise->addResult(work());
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  co_return co_await future;
}
