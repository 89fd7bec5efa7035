#include "grpc/grpc_backend.h"

#include <QPointer>

#include "grpc/call_support.h"
#include "grpc/grpc_activation_api.h"
#include "grpc/grpc_assurance_api.h"
#include "grpc/logout_client.h"

GrpcBackend::GrpcBackend(Session* session, QByteArray authorityPem, QObject* parent)
    : GrpcBackend(session, std::move(authorityPem), Options{}, parent) {}

GrpcBackend::GrpcBackend(Session* session, QByteArray authorityPem, Options options, QObject* parent)
    : QObject(parent),
      m_session(session),
      m_authorityPem(std::move(authorityPem)),
      m_options(std::move(options)),
      m_relay(UiRelay::create(this)) {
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
  m_activationChannel =
      UpdateChannel::create(m_options.activation, m_authorityPem, m_relay, m_options.updaterLookup);
  m_assuranceChannel =
      UpdateChannel::create(m_options.assurance, m_authorityPem, m_relay, m_options.updaterLookup);
  m_activationApi = std::make_unique<GrpcActivationApi>(
      varnet::activation::v1::ActivationService::NewStub(m_activationChannel), m_support.get());
  m_assuranceApi = std::make_unique<GrpcAssuranceApi>(
      varnet::activation::v1::AssuranceService::NewStub(m_assuranceChannel), m_support.get());
}

QCoro::Task<void> GrpcBackend::logout(SessionState state) {
  ensure();
  auto client = std::make_unique<LogoutClient>(m_activationChannel);
  co_await client->logout(std::move(state));
}
