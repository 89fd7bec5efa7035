/*
 * Fills both endpoints from the build configuration, reading the host and the TLS names as UTF-8;
 * the ports come from Endpoint's own constants.
 */
#include "grpc/endpoint.h"

#include "core/build_config.h"

Endpoint Endpoint::activation() {
  return Endpoint{.host = QString::fromUtf8(buildconfig::kConnectHost),
                  .port = kActivationPort,
                  .authority = QString::fromUtf8(buildconfig::kActivationTlsName)};
}

Endpoint Endpoint::assurance() {
  return Endpoint{.host = QString::fromUtf8(buildconfig::kConnectHost),
                  .port = kAssurancePort,
                  .authority = QString::fromUtf8(buildconfig::kAssuranceTlsName)};
}
