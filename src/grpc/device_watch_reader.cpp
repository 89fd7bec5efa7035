#include "grpc/device_watch_reader.h"

#include "grpc/grpc_status.h"

DeviceWatchReader::DeviceWatchReader(std::shared_ptr<grpc::ClientContext> context,
                                     varnet::activation::v1::WatchDevicesRequest request, DeviceWatch* watch)
    : m_context(std::move(context)),
      m_request(std::move(request)),
      m_watch(watch),
      m_relay(UiRelay::create(watch)) {}

void DeviceWatchReader::open(varnet::activation::v1::ActivationService::Stub* stub,
                             std::shared_ptr<grpc::ClientContext> context,
                             varnet::activation::v1::WatchDevicesRequest request, DeviceWatch* watch) {
  auto* reader = new DeviceWatchReader(context, std::move(request), watch);
  // Runs on the UI thread, at most once, while the watch is being cancelled or destroyed.
  watch->setCanceller([relay = reader->m_relay, context] {
    relay->detach();
    context->TryCancel();
  });
  stub->async()->WatchDevices(context.get(), &reader->m_request, reader);
  reader->StartRead(&reader->m_event);
  reader->StartCall();
}

void DeviceWatchReader::OnReadDone(bool ok) {
  if (!ok) return;  // the stream ended; OnDone follows
  m_relay->post(
      [watch = m_watch, event = std::move(m_event)]() mutable { watch->deliver(std::move(event)); });
  m_event = varnet::activation::v1::DeviceEvent();
  StartRead(&m_event);
}

void DeviceWatchReader::OnDone(const grpc::Status& status) {
  if (status.ok()) {
    m_relay->post([watch = m_watch] { watch->complete(); });
  } else {
    ApiException error = apiExceptionFromGrpc(status, *m_context);
    m_relay->post([watch = m_watch, error = std::move(error)]() mutable { watch->fail(std::move(error)); });
  }
  delete this;
}
