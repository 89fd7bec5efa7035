#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include <QObject>

#include "activation/v1/activation.pb.h"
#include "core/api_exception.h"

// One open subscription to the device stream, owned by whoever asked for it.
//
// The consumer connects to received(), then to failed() or completed(), exactly one of which ends
// the watch. opened() says the service has confirmed the stream (a live service's response
// headers arrived, or the demo's subscription is in place): at most once, before any event it
// precedes at the source; a service that confirms nothing before its first event never emits it. cancel(), or
// destroying the watch, stops every later emission, including of events the source has already handed over,
// and tells the source to stop.
//
// The source (the backend that made the watch) feeds it from the watch's own thread, the UI
// thread, in one of two ways. confirm(), deliver(), fail() and complete() queue: everything handed over
// before the next turn of the event loop is emitted in that turn, in order, so a consumer that
// connects right after watchDevices() returns misses nothing. handOver() is for a source whose
// items already waited for a later turn on their way to this thread (a stream read on another
// thread): it emits them at once, in order. After the end (a failure or completion) is handed
// over, further items are ignored. A handler may cancel or destroy the watch, or run a nested
// event loop, mid-batch: the rest of the batch is then dropped, or emitted in order by the
// nested loop. A source whose items wait may merge them: it hands over the newest event of a
// device in place of older ones that it supersedes (DeviceWatchBacklog), and received() says how
// many events it stands for.
class DeviceWatch final : public QObject {
  Q_OBJECT

 public:
  using DeviceEvent = varnet::activation::v1::DeviceEvent;
  // The end of the watch: its failure, or none when the source completed. Held by pointer so an
  // item is barely larger than the event itself.
  struct End {
    std::unique_ptr<ApiException> failure;
  };
  // The service's confirmation that the stream is open.
  struct Opened {};
  // An event, standing for count of the service's events: itself and the older events of its
  // device that it replaced while they waited for this thread (DeviceWatchBacklog).
  struct Event {
    // Implicit, so that a plain event is an item as it is.
    Event(DeviceEvent event, qint64 count = 1) : event(std::move(event)), count(count) {}  // NOLINT
    DeviceEvent event;
    qint64 count;
  };
  // One thing a source hands over: the confirmation, an event, or the end.
  using Item = std::variant<Event, Opened, End>;

  explicit DeviceWatch(QObject* parent = nullptr);
  ~DeviceWatch() override;

  // Neither ended by the source nor cancelled.
  bool isActive() const { return !m_sourceEnded && !m_cancelled; }
  bool isCancelled() const { return m_cancelled; }

  // Called at most once, on the first cancel() or on destruction, and only while the source has
  // not ended the watch. It runs while the watch may be being destroyed: it must not touch it.
  void setCanceller(std::function<void()> canceller);

  void confirm();
  void deliver(DeviceEvent event);
  void fail(ApiException error);
  void complete();
  void handOver(std::vector<Item> items);

 public slots:
  void cancel();

 signals:
  void opened();
  // count is how many of the service's events this one stands for (see Event); 1 unless the source
  // replaced older events of the device that waited.
  void received(const varnet::activation::v1::DeviceEvent& event, qint64 count);
  void failed(const ApiException& error);
  void completed();

 private:
  // False once the end is among the pending items, or the watch is cancelled.
  bool accept(Item item);
  void scheduleEmission();
  void emitPending();

  bool m_sourceEnded = false;
  bool m_cancelled = false;
  bool m_emissionQueued = false;
  bool m_confirmed = false;
  std::deque<Item> m_pending;
  std::function<void()> m_canceller;
};
