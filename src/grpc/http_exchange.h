#pragma once

#include <functional>

#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include "grpc/endpoint.h"
#include "grpc/pinned_http_client.h"

// One request on its own TLS connection: connect, handshake, write, read until the answer is whole
// (by its framing, or at the close), parse.
// Owns itself: it reports once and then deletes itself, tearing the connection down in every case.
class HttpExchange final : public QObject {
 public:
  HttpExchange(const Endpoint& endpoint, const QSslConfiguration& tls, const PinnedHttpClient::Limits& limits,
               QByteArray bytes, std::function<void(PinnedHttpClient::Outcome)> done);

  void start();

 private:
  void onEncrypted();
  void onReadyRead();
  void onClosed();
  void onSocketError(QAbstractSocket::SocketError error);
  void completeWith(const QByteArray& answer);
  void fail(std::exception_ptr error);
  void finish(PinnedHttpClient::Outcome outcome);

  Endpoint m_endpoint;
  PinnedHttpClient::Limits m_limits;
  QByteArray m_request;
  QByteArray m_received;
  PinnedHttpClient::Progress m_progress;
  std::function<void(PinnedHttpClient::Outcome)> m_done;
  QSslSocket* m_socket;
  QTimer m_connectTimer;
  QTimer m_silenceTimer;
  bool m_encrypted = false;
  bool m_finished = false;
};
