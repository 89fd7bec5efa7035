#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

#include <grpcpp/client_context.h>
#include <grpcpp/support/client_callback.h>

#include "activation/v1/activation.grpc.pb.h"
#include "api/device_watch.h"
#include "api/device_watch_backlog.h"
#include "grpc/ui_relay.h"

// Reads the device stream into one DeviceWatch. Owns itself and ends with the stream; the
// service's response headers (as the watch's confirmation), events and the end cross to the UI thread in
// batches, each batch in one queued invocation, and none reach the watch after it is cancelled or destroyed
// (the watch's canceller detaches the relay and cancels the call). While the UI thread lags, a newer
// event of a device replaces an older one that still waits (DeviceWatchBacklog); once kBacklogCap
// items wait all the same (that many devices changed), the next read starts only when the UI
// thread has taken them, so the service's flow control holds the rest.
class DeviceWatchReader final : public grpc::ClientReadReactor<varnet::activation::v1::DeviceEvent> {
 public:
  // Opens the stream on the context (token set, no deadline) and wires the watch's canceller.
  // The stream holds the client (and so its channel) until it ends.
  static void open(std::shared_ptr<varnet::activation::v1::ActivationService::Stub> stub,
                   std::shared_ptr<grpc::ClientContext> context,
                   varnet::activation::v1::WatchDevicesRequest request, DeviceWatch* watch);

  // Streams not yet done, cancelled ones included: gRPC still calls into them, so the program
  // (or a test) that is about to end waits for none to be left.
  static int openCount() { return s_open.load(); }
  // How often a stream's next read waited for the UI thread to take the backlog; never reset.
  static int stopCount() { return s_stops.load(); }

  static constexpr std::size_t kBacklogCap = 1024;

  ~DeviceWatchReader() override { --s_open; }

  // The response headers confirm the stream; a trailers-only refusal brings none.
  void OnReadInitialMetadataDone(bool ok) override;
  void OnReadDone(bool ok) override;
  void OnDone(const grpc::Status& status) override;

 private:
  using Relay = UiBatchRelay<DeviceWatchBacklog>;

  DeviceWatchReader(std::shared_ptr<varnet::activation::v1::ActivationService::Stub> stub,
                    std::shared_ptr<grpc::ClientContext> context,
                    varnet::activation::v1::WatchDevicesRequest request, DeviceWatch* watch);

  std::shared_ptr<varnet::activation::v1::ActivationService::Stub> m_stub;
  std::shared_ptr<grpc::ClientContext> m_context;
  varnet::activation::v1::WatchDevicesRequest m_request;
  varnet::activation::v1::DeviceEvent m_event;
  // Hands the confirmation over, the first time only; under m_confirmLock.
  void confirmOnce();

  std::shared_ptr<Relay> m_relay;
  std::atomic<bool> m_headersReceived = false;
  std::mutex m_confirmLock;
  bool m_confirmed = false;

  // The next read after the relay stopped it, on the UI thread.
  void resume();

  static inline std::atomic<int> s_open = 0;
  static inline std::atomic<int> s_stops = 0;
};
