#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QByteArray>

#include <grpcpp/channel.h>
#include <grpcpp/support/client_interceptor.h>

#include "grpc/endpoint.h"
#include "grpc/ui_relay.h"

class Updater;

// HTTP/2 keepalive while a call is open: a ping after `time`, and the connection dropped (its calls
// ending UNAVAILABLE) when no answer comes within `timeout`. A zero time sends none.
struct ChannelKeepalive {
  std::chrono::milliseconds time{0};
  std::chrono::milliseconds timeout{0};

  // The build's setting, for the activation channel.
  static ChannelKeepalive ofBuild();
};

// The program's gRPC channels: TLS trusting only the pinned authority and checking the
// endpoint's TLS server name, with every call carrying the application header and having its
// response headers and trailers read for update signals.
class UpdateChannel final : public grpc::experimental::ClientInterceptorFactoryInterface {
 public:
  using UpdaterLookup = std::function<Updater*()>;
  using Keepalive = ChannelKeepalive;

  // Looked up on the UI thread each time a call is created; the default is the registered updater.
  UpdateChannel(UpdaterLookup lookup, std::shared_ptr<UiRelay> relay);

  grpc::experimental::Interceptor* CreateClientInterceptor(grpc::experimental::ClientRpcInfo* info) override;

  // A channel to the endpoint: TLS with only the given authority (PEM) trusted, the endpoint's
  // TLS server name verified and sent as the HTTP/2 authority, and the connection options of the
  // service access layer. Signals are posted through the relay. None when the authority holds no
  // certificate: grpc++ would then trust the roots it finds in the environment instead.
  // An answer larger than maxReceiveBytes fails with RESOURCE_EXHAUSTED (0: grpc++'s 4 MiB).
  static std::shared_ptr<grpc::Channel> create(const Endpoint& endpoint, const QByteArray& authorityPem,
                                               std::shared_ptr<UiRelay> relay, UpdaterLookup lookup = {},
                                               int maxReceiveBytes = 0, Keepalive keepalive = {});

  static bool holdsCertificate(const QByteArray& authorityPem);

  static constexpr int kConnectTimeoutMs = 10'000;
  static constexpr int kIdleTimeoutMs = 300'000;
  static constexpr int kInitialBackoffMs = 1'000;
  static constexpr int kMaxBackoffMs = 120'000;

 private:
  UpdaterLookup m_lookup;
  std::shared_ptr<UiRelay> m_relay;
};
