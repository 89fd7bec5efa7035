/*
 * Wires the sign-in client and the two gRPC services to one session, one call support and one
 * relay. The constructor sets up what sign-in needs; ensure() builds the rest, and every accessor
 * that hands out a gRPC client or channel runs it first. A call goes from an operation client
 * through a stub source to whichever channel is current at that moment. Sign-out loops back: the
 * HTTP client calls logout() here, which borrows the activation channel.
 */
#include "grpc/grpc_backend.h"

#include <QPointer>

#include "grpc/call_support.h"
#include "grpc/grpc_activation_api.h"
#include "grpc/grpc_assurance_api.h"
#include "grpc/grpc_status.h"
#include "grpc/logout_client.h"

GrpcBackend::GrpcBackend(Session* session, QByteArray authorityPem, QObject* parent)
    : GrpcBackend(session, std::move(authorityPem), Options{}, parent) {}

GrpcBackend::GrpcBackend(Session* session, QByteArray authorityPem, Options options, QObject* parent)
    : QObject(parent),
      m_session(session),
      m_authorityPem(std::move(authorityPem)),
      m_options(std::move(options)),
      m_relay(UiRelay::create(this)) {
  // The client factory copies endpoint, certificate and limits, so it reads nothing from the
  // backend later. The logout callback does capture this, so it must not run once the backend is
  // gone.
  m_auth = std::make_unique<HttpAuthApi>(HttpAuthApi::Options{
      .endpoint = m_options.activation,
      .clientFactory = [endpoint = m_options.activation, pem = m_authorityPem,
                        limits =
                            m_options.httpLimits] { return PinnedHttpClient::create(endpoint, pem, limits); },
      .logoutCall = [this](SessionState state) { return logout(std::move(state)); },
  });
}

GrpcBackend::~GrpcBackend() {
  // The operation clients go before the call support they hold; it cancels what still runs.
  m_activationApi.reset();
  m_assuranceApi.reset();
  m_support.reset();
  // The channel factories share ownership of the relay, so it can outlive this object and has to
  // be cut off by hand.
  m_relay->detach();
}

ActivationApi* GrpcBackend::activation() {
  ensure();
  return m_activationApi.get();
}

AssuranceApi* GrpcBackend::assurance() {
  ensure();
  return m_assuranceApi.get();
}

AuthApi* GrpcBackend::auth() {
  return m_auth.get();
}

void GrpcBackend::ensure() {
  if (m_activationApi) return;
  m_support = std::make_unique<CallSupport>(m_session);
  if (!UpdateChannel::holdsCertificate(m_authorityPem))
    m_support->refuseCalls(QString::fromLatin1(kNoAuthorityReason));
  const auto channel = [this](const Endpoint& endpoint, int maxReceiveBytes,
                              UpdateChannel::Keepalive keepalive) {
    return std::make_unique<ServiceChannel>(
        [endpoint, pem = m_authorityPem, relay = m_relay, lookup = m_options.updaterLookup, maxReceiveBytes,
         keepalive] {
          return UpdateChannel::create(endpoint, pem, relay, lookup, maxReceiveBytes, keepalive);
        },
        m_options.connectionLifetime, m_options.clock);
  };
  // A limit of 0 leaves grpc++'s own receive limit in place.
  m_activationChannel = channel(m_options.activation, 0, m_options.activationKeepalive);
  m_assuranceChannel = channel(m_options.assurance, kAssuranceMaxReceiveBytes, {});
  // The stub source holds a bare pointer to its channel, while the operation client's function
  // shares ownership of the source. The channels must therefore outlive the operation clients,
  // which the destructor ensures by resetting the clients first.
  auto activationStubs =
      std::make_shared<ServiceStub<varnet::activation::v1::ActivationService>>(m_activationChannel.get());
  auto assuranceStubs =
      std::make_shared<ServiceStub<varnet::activation::v1::AssuranceService>>(m_assuranceChannel.get());
  m_activationApi = std::make_unique<GrpcActivationApi>(
      [activationStubs] { return activationStubs->current(); }, m_support.get());
  m_assuranceApi = std::make_unique<GrpcAssuranceApi>([assuranceStubs] { return assuranceStubs->current(); },
                                                      m_support.get());
}

std::shared_ptr<grpc::Channel> GrpcBackend::activationChannel() {
  ensure();
  return m_activationChannel->current();
}

QCoro::Task<void> GrpcBackend::logout(SessionState state) {
  std::shared_ptr<grpc::Channel> channel = activationChannel();
  if (!channel) {
    throw ApiException(ApiException::kUnavailable,
                       connectingFailure(QString::fromLatin1(kNoAuthorityReason)));
  }
  // The client lives in this coroutine's frame, so it stays until the call has ended.
  auto client = std::make_unique<LogoutClient>(std::move(channel), m_support.get());
  co_await client->logout(std::move(state));
}
