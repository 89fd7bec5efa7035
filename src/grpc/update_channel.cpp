#include "grpc/update_channel.h"

#include <algorithm>
#include <climits>

#include <QSslCertificate>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include "core/build_config.h"
#include "grpc/update_call_interceptor.h"
#include "update/updater.h"

UpdateChannel::UpdateChannel(UpdaterLookup lookup, std::shared_ptr<UiRelay> relay)
    : m_lookup(lookup ? std::move(lookup) : UpdaterLookup([] { return Updater::installed(); })),
      m_relay(std::move(relay)) {}

grpc::experimental::Interceptor* UpdateChannel::CreateClientInterceptor(grpc::experimental::ClientRpcInfo*) {
  // Calls are created on the UI thread, so the updater is read where it lives.
  Updater* updater = m_lookup();
  // With no updater the call gets no interceptor: it carries no application header and its signals
  // are not read.
  if (!updater) return nullptr;
  // grpc++ takes ownership of the returned interceptor and deletes it with the call.
  return new UpdateCallInterceptor(updater->identity().header().toStdString(), QPointer<Updater>(updater),
                                   m_relay);
}

ChannelKeepalive ChannelKeepalive::ofBuild() {
  return ChannelKeepalive{.time = std::chrono::seconds(buildconfig::kKeepaliveTimeSeconds),
                          .timeout = std::chrono::seconds(buildconfig::kKeepaliveTimeoutSeconds)};
}

bool UpdateChannel::holdsCertificate(const QByteArray& authorityPem) {
  return !QSslCertificate::fromData(authorityPem, QSsl::Pem).isEmpty();
}

std::shared_ptr<grpc::Channel> UpdateChannel::create(const Endpoint& endpoint, const QByteArray& authorityPem,
                                                     std::shared_ptr<UiRelay> relay, UpdaterLookup lookup,
                                                     int maxReceiveBytes, Keepalive keepalive) {
  if (!holdsCertificate(authorityPem)) return nullptr;
  grpc::SslCredentialsOptions tls;
  tls.pem_root_certs = authorityPem.toStdString();

  grpc::ChannelArguments arguments;
  arguments.SetSslTargetNameOverride(endpoint.authority.toStdString());
  arguments.SetString(GRPC_ARG_DEFAULT_AUTHORITY, endpoint.authority.toStdString());
  // grpc uses the larger of this and the current back-off as the time-out of one connection attempt.
  arguments.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, kConnectTimeoutMs);
  arguments.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, kInitialBackoffMs);
  arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, kMaxBackoffMs);
  arguments.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, kIdleTimeoutMs);
  // Each channel keeps its own connection rather than sharing one with an equal channel.
  arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  if (maxReceiveBytes > 0) arguments.SetMaxReceiveMessageSize(maxReceiveBytes);
  if (keepalive.time.count() > 0) {
    // grpc takes milliseconds as an int: a longer setting means "as long as it can".
    const auto ms = [](std::chrono::milliseconds value) {
      return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(value.count(), 1, INT_MAX));
    };
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, ms(keepalive.time));
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, ms(keepalive.timeout));
    // grpc stops pinging after two pings that no data frame follows; a quiet watch would then go
    // unwatched from the third interval on.
    arguments.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
  }

  std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> interceptors;
  interceptors.push_back(std::make_unique<UpdateChannel>(std::move(lookup), std::move(relay)));
  return grpc::experimental::CreateCustomChannelWithInterceptors(
      endpoint.toString().toStdString(), grpc::SslCredentials(tls), arguments, std::move(interceptors));
}
