#pragma once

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
// carry them: push() keeps items in order under a mutex, and while any wait exactly one queued
// invocation is pending on the target's thread. When it runs, it hands every item that arrived
// by then to the sink, as one batch. The same detach rule holds: after detach() nothing more
// reaches the sink, and a pending invocation dies with the target.
template <typename Item>
class UiBatchRelay final : public std::enable_shared_from_this<UiBatchRelay<Item>> {
 public:
  // Runs on the target's thread, only while the target lives and the relay is attached.
  using Sink = std::function<void(std::vector<Item>)>;

  UiBatchRelay(QObject* target, Sink sink) : m_target(target), m_sink(std::move(sink)) {}

  static std::shared_ptr<UiBatchRelay> create(QObject* target, Sink sink) {
    return std::make_shared<UiBatchRelay>(target, std::move(sink));
  }

  // Any thread. Returns how many items wait, this one included (none once detached).
  std::size_t push(Item item) {
    // Held while queueing, so the target can not be destroyed half-way through.
    std::lock_guard lock(m_mutex);
    if (!m_target) return 0;
    m_waiting.push_back(std::move(item));
    if (!m_drainQueued) {
      m_drainQueued = true;
      QMetaObject::invokeMethod(
          m_target, [self = this->shared_from_this()] { self->drain(); }, Qt::QueuedConnection);
    }
    return m_waiting.size();
  }

  // The target's thread only.
  void detach() {
    std::lock_guard lock(m_mutex);
    m_target = nullptr;
    m_waiting.clear();
  }

 private:
  void drain() {
    std::vector<Item> batch;
    {
      std::lock_guard lock(m_mutex);
      m_drainQueued = false;
      if (!m_target) return;
      batch.swap(m_waiting);
    }
    if (!batch.empty()) m_sink(std::move(batch));
  }

  std::mutex m_mutex;
  QObject* m_target;
  Sink m_sink;
  std::vector<Item> m_waiting;
  bool m_drainQueued = false;
};
