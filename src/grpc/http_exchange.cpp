/*
 * Drives one request through a TLS socket by signals and reports a single outcome. The connect
 * timer covers the time until the TCP connection stands; the silence timer then takes over and
 * restarts as the exchange makes progress. Received bytes gather in m_received until they form a
 * whole answer, pass the size limit or the peer closes. Success, failure and timeout all meet in
 * finish(), and m_finished makes later signals harmless.
 */
#include "grpc/http_exchange.h"

#include "grpc/http_exception.h"

HttpExchange::HttpExchange(const Endpoint& endpoint, const QSslConfiguration& tls,
                           const PinnedHttpClient::Limits& limits, QByteArray bytes,
                           std::function<void(PinnedHttpClient::Outcome)> done)
    : m_endpoint(endpoint),
      m_limits(limits),
      m_request(std::move(bytes)),
      m_done(std::move(done)),
      m_socket(new QSslSocket(this)) {
  m_socket->setSslConfiguration(tls);
  m_connectTimer.setSingleShot(true);
  m_silenceTimer.setSingleShot(true);

  connect(&m_connectTimer, &QTimer::timeout, this, [this] {
    fail(std::make_exception_ptr(
        HttpException(HttpException::Kind::Connection,
                      QStringLiteral("connection to %1 timed out").arg(m_endpoint.toString()))));
  });
  connect(&m_silenceTimer, &QTimer::timeout, this, [this] {
    fail(std::make_exception_ptr(
        HttpException(HttpException::Kind::Timeout, QStringLiteral("read timed out"))));
  });
  // From here the silence limit also covers the handshake, which has no timer of its own.
  connect(m_socket, &QAbstractSocket::connected, this, [this] {
    m_connectTimer.stop();
    m_silenceTimer.start(m_limits.silence);
  });
  connect(m_socket, &QSslSocket::encrypted, this, &HttpExchange::onEncrypted);
  connect(m_socket, &QIODevice::readyRead, this, &HttpExchange::onReadyRead);
  connect(m_socket, &QAbstractSocket::disconnected, this, &HttpExchange::onClosed);
  connect(m_socket, &QAbstractSocket::errorOccurred, this, &HttpExchange::onSocketError);
}

void HttpExchange::start() {
  m_connectTimer.start(m_limits.connect);
  // The third argument is the name the certificate is checked against, which may differ from the
  // host connected to.
  m_socket->connectToHostEncrypted(m_endpoint.host, m_endpoint.port, m_endpoint.authority);
}

void HttpExchange::onEncrypted() {
  m_encrypted = true;
  m_socket->write(m_request);
  m_socket->flush();
  m_silenceTimer.start(m_limits.silence);
}

void HttpExchange::onReadyRead() {
  if (m_finished) return;
  m_received += m_socket->readAll();
  // Whole by its framing: the connection may stay open, and nothing after the answer is read.
  if (const std::optional<qsizetype> length = PinnedHttpClient::completeLength(m_received, &m_progress);
      length && *length <= m_limits.maxResponseBytes) {
    // Bytes beyond the first whole answer are cut off before parsing.
    completeWith(m_received.left(*length));
    return;
  }
  // Counts everything received, headers and chunk framing included, not just the body.
  if (m_received.size() > m_limits.maxResponseBytes) {
    fail(std::make_exception_ptr(
        HttpException(HttpException::Kind::Protocol, QStringLiteral("response too large"))));
    return;
  }
  m_silenceTimer.start(m_limits.silence);
}

void HttpExchange::onClosed() {
  if (m_finished) return;
  if (!m_encrypted) {
    fail(std::make_exception_ptr(HttpException(
        HttpException::Kind::Handshake, QStringLiteral("connection closed during the TLS handshake"))));
    return;
  }
  // Takes in what the socket still holds. If the framing does not complete the answer, the close
  // itself marks its end.
  onReadyRead();
  if (m_finished) return;
  completeWith(m_received);
}

void HttpExchange::completeWith(const QByteArray& answer) {
  try {
    finish({.response = PinnedHttpClient::parse(answer), .error = nullptr});
  } catch (...) {
    fail(std::current_exception());
  }
}

void HttpExchange::onSocketError(QAbstractSocket::SocketError error) {
  if (m_finished) return;
  // After the handshake a close by the peer is a normal way to end an answer, not an error.
  if (error == QAbstractSocket::RemoteHostClosedError && m_encrypted) {
    onClosed();
    return;
  }
  const auto kind = error == QAbstractSocket::SslHandshakeFailedError ? HttpException::Kind::Handshake
                                                                      : HttpException::Kind::Connection;
  fail(std::make_exception_ptr(HttpException(kind, m_socket->errorString())));
}

void HttpExchange::fail(std::exception_ptr error) {
  finish({.response = std::nullopt, .error = std::move(error)});
}

void HttpExchange::finish(PinnedHttpClient::Outcome outcome) {
  if (m_finished) return;
  // Set before abort(), which can emit disconnected and so re-enter onClosed().
  m_finished = true;
  m_connectTimer.stop();
  m_silenceTimer.stop();
  m_socket->abort();
  // Deferred because this usually runs inside a signal of the socket that this object owns.
  deleteLater();
  // The callback is moved out first and called last, so it runs once, after the teardown.
  if (auto done = std::exchange(m_done, nullptr)) done(std::move(outcome));
}
