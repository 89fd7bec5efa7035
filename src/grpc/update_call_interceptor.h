#pragma once

#include <memory>
#include <string>

#include <QPointer>

#include <grpcpp/support/client_interceptor.h>

#include "grpc/ui_relay.h"
#include "update/server_signals.h"
#include "update/updater.h"

// Adds the application header to one call and hands the update signals of its response headers
// and trailers to the updater, on the UI thread.
class UpdateCallInterceptor final : public grpc::experimental::Interceptor {
 public:
  UpdateCallInterceptor(std::string header, QPointer<Updater> updater, std::shared_ptr<UiRelay> relay);

  void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override;

  static constexpr const char* kHeaderName = "x-varnet-app";

 private:
  void report(const ServerSignals::Metadata& metadata);

  std::string m_header;
  QPointer<Updater> m_updater;
  std::shared_ptr<UiRelay> m_relay;
};
