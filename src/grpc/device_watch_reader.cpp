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
          watch, [watch](std::vector<DeviceWatch::Item> batch) { watch->handOver(std::move(batch)); })) {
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
  if (!ok) return;  // the stream ended; OnDone follows
  {
    // The headers came before the event, though their reaction may run after this one.
    std::lock_guard lock(m_confirmLock);
    confirmOnce();
  }
  m_relay->push(std::move(m_event));
  m_event = varnet::activation::v1::DeviceEvent();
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
