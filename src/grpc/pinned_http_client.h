#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSslConfiguration>

#include "grpc/endpoint.h"
#include "grpc/http_limits.h"
#include "grpc/http_request.h"
#include "grpc/http_response.h"

// The program's own HTTP/1.1 client for sign-in: one TLS connection per request to a fixed
// endpoint, trusting only the pinned certificate authority and checking the endpoint's TLS
// server name, reading until the server closes. Failures are HttpException, or an exception
// thrown by parse().
class PinnedHttpClient final {
 public:
  using Limits = HttpLimits;

  struct Outcome {
    std::optional<HttpResponse> response;
    std::exception_ptr error;
  };

  PinnedHttpClient(Endpoint endpoint, QSslConfiguration tls, Limits limits = {});

  // A client for the activation endpoint whose trust store holds only the given authority (PEM).
  static std::unique_ptr<PinnedHttpClient> create(const QByteArray& authorityPem);
  static std::unique_ptr<PinnedHttpClient> create(Endpoint endpoint, const QByteArray& authorityPem,
                                                  Limits limits = {});
  // A TLS configuration without the system's roots, trusting only the given PEM certificates.
  static QSslConfiguration pinnedConfiguration(const QByteArray& authorityPem);

  QCoro::Task<HttpResponse> send(HttpRequest request);
  // Runs the exchange on its own; done is called once on this thread, whether or not the client
  // still exists. The exchange ends by itself within its limits.
  void start(HttpRequest request, std::function<void(Outcome)> done) const;

  const Endpoint& endpoint() const { return m_endpoint; }

  // The request head exactly as written to the wire.
  QByteArray requestHead(const HttpRequest& request) const;
  // Parses a complete answer; throws HttpException (Protocol) with "malformed response",
  // "malformed status line" or "malformed chunk".
  static HttpResponse parse(const QByteArray& bytes);
  static QByteArray dechunk(const QByteArray& body);

 private:
  Endpoint m_endpoint;
  QSslConfiguration m_tls;
  Limits m_limits;
};
