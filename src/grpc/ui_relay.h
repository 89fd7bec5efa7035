#pragma once

#include <functional>
#include <memory>
#include <mutex>

class QObject;

// The one way work crosses from a gRPC thread to the UI thread: post() queues the function on
// the target's thread, one queued invocation per call. Once the owner detaches (in its
// destructor, before the target dies), later posts are dropped, and posts already queued die
// with the target, so no completion can reach a destroyed object. Shared between the owner and
// every pending callback.
class UiRelay final {
 public:
  explicit UiRelay(QObject* target) : m_target(target) {}

  static std::shared_ptr<UiRelay> create(QObject* target) { return std::make_shared<UiRelay>(target); }

  // Any thread.
  void post(std::function<void()> work);
  // The target's thread only.
  void detach();

 private:
  std::mutex m_mutex;
  QObject* m_target;
};
