#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

#include <grpcpp/client_context.h>
#include <grpcpp/support/async_stream.h>
#include <grpcpp/support/status.h>

#include "activation/v1/activation.grpc.pb.h"
#include "api/device_watch.h"
#include "api/device_watch_backlog.h"
#include "grpc/completion_thread.h"
#include "grpc/stream_queue.h"
#include "grpc/ui_relay.h"

// Reads the device stream into one DeviceWatch, on the call support's completion thread (grpc++'s
// asynchronous form: no thread of grpc++'s own runs it). Owns itself and ends once every operation
// it started on the queue has come back and its reads are over; the service's response headers (as
// the watch's confirmation), events and the end cross to the UI thread in batches, each batch in one
// queued invocation, and none reach the watch after it is cancelled or destroyed (the watch's
// canceller detaches the relay and cancels the call). While the UI thread lags, a newer event of a
// device replaces an older one that still waits (DeviceWatchBacklog); once kBacklogCap items wait
// all the same (that many devices changed), the next read starts only when the UI thread has taken
// them, so the service's flow control holds the rest. Once the queue is closed (the call support
// is going), no read starts, and the stream ends as cancelled.
class DeviceWatchReader final {
 public:
  using Stub = varnet::activation::v1::ActivationService::Stub;

  // Opens the stream on the context (token set, no deadline), on the queue, and wires the watch's
  // canceller. The stream holds the client (and so its channel) until it ends. UI thread.
  static void open(std::shared_ptr<Stub> stub, std::shared_ptr<grpc::ClientContext> context,
                   const varnet::activation::v1::WatchDevicesRequest& request,
                   std::shared_ptr<StreamQueue> queue, DeviceWatch* watch);

  // Streams not yet done, cancelled ones included: operations of theirs may still come back, so
  // the program (or a test) that is about to end waits for none to be left.
  static int openCount() { return s_open.load(); }
  // How often a stream's next read waited for the UI thread to take the backlog; never reset.
  static int stopCount() { return s_stops.load(); }

  static constexpr std::size_t kBacklogCap = 1024;

 private:
  using Relay = UiBatchRelay<DeviceWatchBacklog>;
  using Reader = grpc::ClientAsyncReader<varnet::activation::v1::DeviceEvent>;

  // One operation's tag: its completion runs the reader's handler for it.
  struct Step final : CompletionThread::Tag {
    Step(DeviceWatchReader* reader, void (DeviceWatchReader::*handler)(bool))
        : reader(reader), handler(handler) {}
    void proceed(bool ok) override { (reader->*handler)(ok); }
    DeviceWatchReader* reader;
    void (DeviceWatchReader::*handler)(bool);
  };

  DeviceWatchReader(std::shared_ptr<Stub> stub, std::shared_ptr<grpc::ClientContext> context,
                    std::shared_ptr<StreamQueue> queue, DeviceWatch* watch);
  ~DeviceWatchReader() { --s_open; }

  void started(bool ok);
  // The response headers confirm the stream; a trailers-only refusal brings none.
  void headersRead(bool ok);
  void read(bool ok);
  void finished(bool ok);
  // The next read after the relay stopped it, on the UI thread.
  void resume();

  // Under m_lock. The next read, unless the queue is closed: then the reads are over.
  void startRead();
  // Under m_lock. Hands the confirmation over, the first time only.
  void confirmOnce();
  // Under m_lock: nothing is pending on the queue and no read will start.
  bool over() const { return m_pending == 0 && m_readsOver; }
  // Hands the end over and goes; only once over(), outside m_lock.
  void end();

  std::shared_ptr<Stub> m_stub;
  std::shared_ptr<grpc::ClientContext> m_context;
  std::shared_ptr<StreamQueue> m_queue;
  std::shared_ptr<Relay> m_relay;
  std::unique_ptr<Reader> m_reader;

  Step m_start{this, &DeviceWatchReader::started};
  Step m_headers{this, &DeviceWatchReader::headersRead};
  Step m_read{this, &DeviceWatchReader::read};
  Step m_finish{this, &DeviceWatchReader::finished};

  std::mutex m_lock;
  // Under m_lock: the operations started on the queue that have not come back.
  int m_pending = 0;
  // A read came back empty, or none could start.
  bool m_readsOver = false;
  // No read could start because the queue was closed.
  bool m_refused = false;
  bool m_headersReceived = false;
  bool m_confirmed = false;
  varnet::activation::v1::DeviceEvent m_event;
  grpc::Status m_status;

  static inline std::atomic<int> s_open = 0;
  static inline std::atomic<int> s_stops = 0;
};
