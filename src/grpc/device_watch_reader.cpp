#include "grpc/device_watch_reader.h"

#include <utility>

#include "grpc/grpc_status.h"

DeviceWatchReader::DeviceWatchReader(std::shared_ptr<varnet::activation::v1::ActivationService::Stub> stub,
                                     std::shared_ptr<grpc::ClientContext> context,
                                     varnet::activation::v1::WatchDevicesRequest request, DeviceWatch* watch)
    : m_stub(std::move(stub)),
      m_context(std::move(context)),
      m_request(std::move(request)),
      // The relay runs the sink only while the watch lives.
      m_relay(Relay::create(
          watch, [watch](DeviceWatchBacklog::Batch batch) { watch->handOver(std::move(batch)); }, kBacklogCap,
          [this] { resume(); })) {
  ++s_open;
}

void DeviceWatchReader::open(std::shared_ptr<varnet::activation::v1::ActivationService::Stub> stub,
                             std::shared_ptr<grpc::ClientContext> context,
                             varnet::activation::v1::WatchDevicesRequest request, DeviceWatch* watch) {
  auto* reader = new DeviceWatchReader(stub, context, std::move(request), watch);
  // Runs on the UI thread, at most once, while the watch is being cancelled or destroyed.
  watch->setCanceller([relay = reader->m_relay, context] {
    relay->detach();
    context->TryCancel();
  });
  stub->async()->WatchDevices(context.get(), &reader->m_request, reader);
  // A read may start from the UI thread (resume), outside any reaction: the hold keeps the stream
  // from finishing until the reads are over.
  reader->AddHold();
  reader->StartRead(&reader->m_event);
  reader->StartCall();
}

void DeviceWatchReader::OnReadInitialMetadataDone(bool ok) {
  m_headersReceived = ok;
  std::lock_guard lock(m_confirmLock);
  if (ok) confirmOnce();
}

void DeviceWatchReader::confirmOnce() {
  if (!std::exchange(m_confirmed, true)) m_relay->push(DeviceWatch::Opened{});
}

void DeviceWatchReader::OnReadDone(bool ok) {
  if (!ok) {
    // The stream ended: no read follows, and OnDone may come.
    RemoveHold();
    return;
  }
  {
    // The headers came before the event, though their reaction may run after this one.
    std::lock_guard lock(m_confirmLock);
    confirmOnce();
  }
  // Emptied before the push: once it returns false, resume may fill it on the UI thread.
  varnet::activation::v1::DeviceEvent event = std::move(m_event);
  m_event = varnet::activation::v1::DeviceEvent();
  if (m_relay->pushOrStop(std::move(event))) {
    StartRead(&m_event);
    return;
  }
  ++s_stops;
}

void DeviceWatchReader::resume() {
  // Called only while stopped, which holds the stream open: this is still alive. Nothing of it is
  // touched after the read starts.
  StartRead(&m_event);
}

void DeviceWatchReader::OnDone(const grpc::Status& status) {
  DeviceWatch::End end;
  if (!status.ok())
    end.failure = std::make_unique<ApiException>(apiExceptionFromGrpc(status, *m_context, m_headersReceived));
  m_relay->push(std::move(end));
  releaseOnUiThread(std::make_shared<std::pair<decltype(m_stub), decltype(m_context)>>(std::move(m_stub),
                                                                                       std::move(m_context)));
  delete this;
}
