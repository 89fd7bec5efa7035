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
// server name. An answer ends where its framing says (its Content-Length, the last chunk, or no
// body for 204 and 304), else when the server closes; interim 1xx answers before it are skipped.
// Failures are HttpException, or an exception thrown by parse().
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
  // How far completeLength() got in an answer still arriving: a later call with the same bytes
  // and more behind them goes on from there, so reading an answer in many small pieces costs no
  // more than reading it at once.
  struct Progress {
    qsizetype headFrom = 0;
    qsizetype headSearchFrom = 0;
    qsizetype chunkFrom = 0;
  };
  // How many of the bytes received so far make the whole answer, once its framing shows that it
  // has all arrived; none while more is to come or only the close can end it. An answer it cannot
  // frame counts as whole, so that parse() refuses it at once.
  static std::optional<qsizetype> completeLength(const QByteArray& bytes, Progress* progress = nullptr);
  // Parses a whole answer (interim 1xx answers first are skipped; a body with a Content-Length is
  // exactly that long); throws HttpException (Protocol) with "malformed response", "malformed
  // status line", "malformed content-length", "response cut short" or "malformed chunk".
  static HttpResponse parse(const QByteArray& bytes);
  static QByteArray dechunk(const QByteArray& body);

 private:
  Endpoint m_endpoint;
  QSslConfiguration m_tls;
  Limits m_limits;
};
