#pragma once

#include <mutex>
#include <utility>

#include <grpcpp/completion_queue.h>

// A CompletionThread's queue as the streams on it see it: they start their operations from any
// thread, and may outlive the queue. The owner closes it before the queue shuts down; from then on
// start() refuses, so no operation starts on a queue that is shutting down or gone (grpc++ aborts
// on one). Shared between the owner and every stream.
class StreamQueue final {
 public:
  explicit StreamQueue(grpc::CompletionQueue* queue) : m_queue(queue) {}

  // Any thread. Runs begin(queue), which starts operations on it, unless the queue is closed; it
  // cannot close meanwhile. False once closed.
  template <typename Begin>
  bool start(Begin&& begin) {
    std::lock_guard lock(m_mutex);
    if (!m_queue) return false;
    std::forward<Begin>(begin)(m_queue);
    return true;
  }

  void close() {
    std::lock_guard lock(m_mutex);
    m_queue = nullptr;
  }

 private:
  std::mutex m_mutex;
  grpc::CompletionQueue* m_queue;
};
