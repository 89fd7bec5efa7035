#pragma once

#include <chrono>
#include <memory>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>

#include <grpcpp/channel.h>

#include "api/backend.h"
#include "core/session.h"
#include "grpc/endpoint.h"
#include "grpc/http_auth_api.h"
#include "grpc/pinned_http_client.h"
#include "grpc/service_channel.h"
#include "grpc/update_channel.h"

class CallSupport;
class GrpcActivationApi;
class GrpcAssuranceApi;

// The live backend: the sign-in client made at once, and the two gRPC channels with their
// operation clients made on first use and kept for the backend's whole life, across sign-outs.
// Each channel is replaced for new calls once it is older than the connection lifetime. An
// authority that holds no certificate builds no channel: every call then fails "Error connecting: ".
class GrpcBackend final : public QObject, public Backend {
 public:
  struct Options {
    Endpoint activation = Endpoint::activation();
    Endpoint assurance = Endpoint::assurance();
    UpdateChannel::UpdaterLookup updaterLookup = {};
    PinnedHttpClient::Limits httpLimits = {};
    std::chrono::milliseconds connectionLifetime = ServiceChannel::kLifetime;
    // The activation channel's pings, which end a watch on a connection that stopped answering;
    // the assurance channel carries no stream and sends none.
    UpdateChannel::Keepalive activationKeepalive = UpdateChannel::Keepalive::ofBuild();
    ServiceChannel::Clock clock = {};
  };

  // A gateway view carries three of the gateway's own bodies in one answer, which can pass grpc++'s
  // default limit of 4 MiB; the activation channel keeps that default.
  static constexpr int kAssuranceMaxReceiveBytes = 32 * 1024 * 1024;

  static constexpr const char* kNoAuthorityReason = "the pinned certificate authority holds no certificate";

  GrpcBackend(Session* session, QByteArray authorityPem, QObject* parent = nullptr);
  GrpcBackend(Session* session, QByteArray authorityPem, Options options, QObject* parent = nullptr);
  ~GrpcBackend() override;

  ActivationApi* activation() override;
  AssuranceApi* assurance() override;
  AuthApi* auth() override;
  bool isLive() const override { return true; }

  // Created on first use; null before.
  CallSupport* callSupport() const { return m_support.get(); }
  bool hasChannels() const { return m_activationChannel != nullptr; }
  // The activation channel a call starting now would use (made on demand); null without one.
  std::shared_ptr<grpc::Channel> activationChannel();

  // Ends the given session on the service; the session ignores the outcome.
  QCoro::Task<void> logout(SessionState state);

 private:
  void ensure();

  Session* m_session;
  QByteArray m_authorityPem;
  Options m_options;
  std::shared_ptr<UiRelay> m_relay;
  std::unique_ptr<HttpAuthApi> m_auth;
  std::unique_ptr<CallSupport> m_support;
  std::unique_ptr<ServiceChannel> m_activationChannel;
  std::unique_ptr<ServiceChannel> m_assuranceChannel;
  std::unique_ptr<GrpcActivationApi> m_activationApi;
  std::unique_ptr<GrpcAssuranceApi> m_assuranceApi;
};
