#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <QMetaObject>
#include <QObject>

// The one way work crosses from a gRPC thread to the UI thread: post() queues the function on
// the target's thread, one queued invocation per call. Once the owner detaches (in its
// destructor, before the target dies), later posts are dropped, and posts already queued die
// with the target, so no completion can reach a destroyed object. Shared between the owner and
// every pending callback. Dropped work is released on the UI thread, as releaseOnUiThread does.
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

// Drops keep on the UI thread. A gRPC completion must not let the last reference to a channel (a
// service client, a client context) go on the gRPC thread that runs it: grpc++ then shuts its
// callback threads down from one of those threads, which cannot join itself, and the process
// aborts later ("prior > 0"). Any thread; with no application left, keep goes at once.
void releaseOnUiThread(std::shared_ptr<void> keep);

// UiRelay's form for a stream, whose items come faster than one queued invocation each would
// carry them: push() keeps items in a Queue under a mutex, and while any wait exactly one queued
// invocation is pending on the target's thread. When it runs, it hands everything that waits by
// then to the sink, as one batch (Queue::take(), which may have merged items). The queue is bounded:
// once it holds cap items, pushOrStop() tells the producer to stop, and the relay calls resume when the
// target's thread has taken the batch, or at detach() so that a stopped stream can end; between
// the two the producer starts nothing, and nothing waits for anything. The same detach rule holds:
// after detach() nothing more reaches the sink, and a pending invocation dies with the target.
template <typename Queue>
class UiBatchRelay final : public std::enable_shared_from_this<UiBatchRelay<Queue>> {
 public:
  using Item = typename Queue::Item;
  using Batch = typename Queue::Batch;
  // Runs on the target's thread, only while the target lives and the relay is attached.
  using Sink = std::function<void(Batch)>;
  // Runs once after each pushOrStop() that returned false, on the target's thread, outside the mutex.
  using Resume = std::function<void()>;

  UiBatchRelay(QObject* target, Sink sink, std::size_t cap, Resume resume)
      : m_target(target), m_sink(std::move(sink)), m_cap(cap), m_resume(std::move(resume)) {}

  static std::shared_ptr<UiBatchRelay> create(QObject* target, Sink sink, std::size_t cap, Resume resume) {
    return std::make_shared<UiBatchRelay>(target, std::move(sink), cap, std::move(resume));
  }

  // Any thread. Never stops the producer: for what it hands over besides what it reads (a
  // stream's confirmation and its end), past the cap.
  void push(Item item) {
    std::lock_guard lock(m_mutex);
    queue(std::move(item));
  }

  // Any thread. False when the queue is at its cap: the producer then starts nothing until resume
  // runs. Once detached, items are dropped and the producer may go on.
  bool pushOrStop(Item item) {
    std::lock_guard lock(m_mutex);
    if (!queue(std::move(item)) || m_waiting.size() < m_cap) return true;
    m_stopped = true;
    return false;
  }

  // The target's thread only.
  void detach() {
    bool resume = false;
    {
      std::lock_guard lock(m_mutex);
      m_target = nullptr;
      m_waiting = Queue();
      resume = std::exchange(m_stopped, false);
    }
    if (resume) m_resume();
  }

 private:
  // Under m_mutex, held while queueing so that the target can not be destroyed half-way through.
  // False once detached.
  bool queue(Item item) {
    if (!m_target) return false;
    m_waiting.push(std::move(item));
    if (!m_drainQueued) {
      m_drainQueued = true;
      QMetaObject::invokeMethod(
          m_target, [self = this->shared_from_this()] { self->drain(); }, Qt::QueuedConnection);
    }
    return true;
  }

  void drain() {
    Batch batch;
    bool resume = false;
    {
      std::lock_guard lock(m_mutex);
      m_drainQueued = false;
      if (!m_target) return;
      batch = m_waiting.take();
      resume = std::exchange(m_stopped, false);
    }
    // First, so that the producer goes on while the sink works through the batch.
    if (resume) m_resume();
    if (!batch.empty()) m_sink(std::move(batch));
  }

  std::mutex m_mutex;
  QObject* m_target;
  Sink m_sink;
  const std::size_t m_cap;
  Resume m_resume;
  Queue m_waiting;
  bool m_drainQueued = false;
  bool m_stopped = false;
};
