#include "grpc/device_watch_reader.h"

#include <utility>

#include <grpcpp/support/client_callback.h>

#include "grpc/grpc_status.h"

namespace {

// Whether the service answered with trailers alone. The asynchronous form's headers come back
// true for such an answer too (the headers are then empty), so only the call itself tells; grpc++
// asks it through its reactors, the one public way to it. Nothing of the callback form runs here.
class TrailersOnly final : public grpc::internal::ClientReactor {
 public:
  void OnDone(const grpc::Status&) override {}
};

bool trailersOnly(grpc::ClientContext& context) {
  static const TrailersOnly probe;
  return probe.InternalTrailersOnly(context.c_call());
}

}  // namespace

DeviceWatchReader::DeviceWatchReader(std::shared_ptr<Stub> stub, std::shared_ptr<grpc::ClientContext> context,
                                     std::shared_ptr<StreamQueue> queue, DeviceWatch* watch)
    : m_stub(std::move(stub)),
      m_context(std::move(context)),
      m_queue(std::move(queue)),
      // The relay runs the sink only while the watch lives.
      m_relay(Relay::create(
          watch, [watch](DeviceWatchBacklog::Batch batch) { watch->handOver(std::move(batch)); }, kBacklogCap,
          [this] { resume(); })) {
  ++s_open;
}

void DeviceWatchReader::open(std::shared_ptr<Stub> stub, std::shared_ptr<grpc::ClientContext> context,
                             const varnet::activation::v1::WatchDevicesRequest& request,
                             std::shared_ptr<StreamQueue> queue, DeviceWatch* watch) {
  auto* reader = new DeviceWatchReader(std::move(stub), context, std::move(queue), watch);
  // Runs on the UI thread, at most once, while the watch is being cancelled or destroyed.
  watch->setCanceller([relay = reader->m_relay, context] {
    relay->detach();
    context->TryCancel();
  });
  std::unique_lock lock(reader->m_lock);
  // The headers are asked for first, so neither the read nor the end asks for them again; the
  // end is asked for at once, so that a cancel ends the stream whether a read is pending or not.
  const bool begun = reader->m_queue->start([reader, &request](grpc::CompletionQueue* queue) {
    reader->m_reader = reader->m_stub->PrepareAsyncWatchDevices(reader->m_context.get(), request, queue);
    reader->m_reader->StartCall(&reader->m_start);
    reader->m_reader->ReadInitialMetadata(&reader->m_headers);
    reader->m_reader->Read(&reader->m_event, &reader->m_read);
    reader->m_reader->Finish(&reader->m_status, &reader->m_finish);
    reader->m_pending = 4;
  });
  if (begun) return;
  reader->m_readsOver = reader->m_refused = true;
  lock.unlock();
  reader->end();
}

void DeviceWatchReader::started(bool) {
  // A call that could not start ends with its status, which the end brings.
  std::unique_lock lock(m_lock);
  --m_pending;
  if (!over()) return;
  lock.unlock();
  end();
}

void DeviceWatchReader::headersRead(bool ok) {
  std::unique_lock lock(m_lock);
  --m_pending;
  m_headersReceived = ok && !trailersOnly(*m_context);
  if (m_headersReceived) confirmOnce();
  if (!over()) return;
  lock.unlock();
  end();
}

void DeviceWatchReader::confirmOnce() {
  if (!std::exchange(m_confirmed, true)) m_relay->push(DeviceWatch::Opened{});
}

void DeviceWatchReader::read(bool ok) {
  std::unique_lock lock(m_lock);
  --m_pending;
  if (!ok) {
    m_readsOver = true;
  } else {
    // The headers came before the event, though their completion may be handled after this one.
    confirmOnce();
    varnet::activation::v1::DeviceEvent event = std::move(m_event);
    m_event = varnet::activation::v1::DeviceEvent();
    if (m_relay->pushOrStop(std::move(event)))
      startRead();
    else
      ++s_stops;
  }
  if (!over()) return;
  lock.unlock();
  end();
}

void DeviceWatchReader::resume() {
  // Called only while stopped, and the reader never ends while stopped: this is still alive.
  std::unique_lock lock(m_lock);
  startRead();
  if (!over()) return;
  lock.unlock();
  end();
}

void DeviceWatchReader::startRead() {
  if (m_queue->start([this](grpc::CompletionQueue*) { m_reader->Read(&m_event, &m_read); })) {
    ++m_pending;
    return;
  }
  m_readsOver = m_refused = true;
}

void DeviceWatchReader::finished(bool) {
  std::unique_lock lock(m_lock);
  --m_pending;
  if (!over()) return;
  lock.unlock();
  end();
}

void DeviceWatchReader::end() {
  DeviceWatch::End end;
  if (m_refused)
    end.failure = std::make_unique<ApiException>(ApiException::kCancelled, QStringLiteral("cancelled"));
  else if (!m_status.ok())
    end.failure =
        std::make_unique<ApiException>(apiExceptionFromGrpc(m_status, *m_context, m_headersReceived));
  m_relay->push(std::move(end));
  // The reader lives in the call's memory, which the context holds.
  m_reader.reset();
  releaseOnUiThread(std::make_shared<std::pair<decltype(m_stub), decltype(m_context)>>(std::move(m_stub),
                                                                                       std::move(m_context)));
  delete this;
}
