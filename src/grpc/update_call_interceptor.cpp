/*
 * Adds one header to an outgoing call and looks for update signals in the response headers and in
 * the trailers with the final status. Intercept() acts at the hook points grpc++ reports and
 * passes the metadata to report(), which parses it at once and posts a non-empty result through
 * the relay. The updater is used only inside that posted function.
 */
#include "grpc/update_call_interceptor.h"

#include <QByteArray>

namespace {

ServerSignals::Metadata lowerCased(const std::multimap<grpc::string_ref, grpc::string_ref>& metadata) {
  ServerSignals::Metadata result;
  for (const auto& [name, value] : metadata) {
    result.emplace(QByteArray(name.data(), static_cast<qsizetype>(name.size())).toLower().toStdString(),
                   std::string(value.data(), value.size()));
  }
  return result;
}

}  // namespace

UpdateCallInterceptor::UpdateCallInterceptor(std::string header, QPointer<Updater> updater,
                                             std::shared_ptr<UiRelay> relay)
    : m_header(std::move(header)), m_updater(std::move(updater)), m_relay(std::move(relay)) {}

void UpdateCallInterceptor::Intercept(grpc::experimental::InterceptorBatchMethods* methods) {
  using grpc::experimental::InterceptionHookPoints;
  // One batch can carry several hook points, so these are separate tests rather than an else
  // chain.
  if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::PRE_SEND_INITIAL_METADATA)) {
    methods->GetSendInitialMetadata()->emplace(kHeaderName, m_header);
  }
  if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::POST_RECV_INITIAL_METADATA)) {
    if (const auto* headers = methods->GetRecvInitialMetadata()) report(lowerCased(*headers));
  }
  if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::POST_RECV_STATUS)) {
    ServerSignals::Metadata trailers;
    if (const auto* received = methods->GetRecvTrailingMetadata()) trailers = lowerCased(*received);
    // grpc++ keeps these two to itself; the signals are read from their wire form.
    if (const grpc::Status* status = methods->GetRecvStatus()) {
      // The code goes in as decimal text: UNAVAILABLE becomes "14".
      trailers.emplace("grpc-status", std::to_string(static_cast<int>(status->error_code())));
      trailers.emplace("grpc-message", ServerSignals::encodeGrpcMessage(status->error_message()));
    }
    report(trailers);
  }
  // Each path must end here, since the call does not go on until Proceed() is called.
  methods->Proceed();
}

void UpdateCallInterceptor::report(const ServerSignals::Metadata& metadata) {
  ServerSignals found = ServerSignals::fromMetadata(metadata);
  if (found.isEmpty()) return;
  // The updater may be destroyed while this is queued, so the QPointer is tested when the function
  // runs.
  m_relay->post([updater = m_updater, found = std::move(found)] {
    if (updater) updater->noteSignals(found);
  });
}
