/*
 * Accepts TLS connections, takes ownership of each socket and, once it is encrypted, sends it one
 * of two ways: to a byte-for-byte bridge to the local gRPC port, or to a sign-in endpoint. Making
 * the accepted sockets direct children of the front is what lets a restart find and drop them.
 */
#include "tls_front.h"

#include <QSslConfiguration>
#include <QTcpSocket>

#include "sign_in_endpoint.h"

TlsFront::TlsFront(QSslConfiguration tls, quint16 grpcPort, FakeStore* store)
    : m_grpcPort(grpcPort), m_store(store) {
  tls.setAllowedNextProtocols({QByteArrayLiteral("h2"), QByteArrayLiteral("http/1.1")});
  m_server.setSslConfiguration(tls);
  // A client that never finishes its handshake does not hold a connection forever.
  m_server.setHandshakeTimeout(10'000);
  connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
    while (auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection())) {
      socket->setParent(this);
      // The handshake may already be over here, and encrypted() would not fire again, so the state
      // is checked before waiting for the signal.
      if (socket->isEncrypted()) {
        onEncrypted(socket);
      } else {
        connect(socket, &QSslSocket::encrypted, this, [this, socket] { onEncrypted(socket); });
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
      }
    }
  });
}

bool TlsFront::listen(const QHostAddress& address, quint16 port) {
  return m_server.listen(address, port);
}

bool TlsFront::restart() {
  // Closing the server clears its address and port, so both are read first.
  const QHostAddress address = m_server.serverAddress();
  const quint16 port = m_server.serverPort();
  m_server.close();
  for (QSslSocket* socket : findChildren<QSslSocket*>(Qt::FindDirectChildrenOnly)) socket->abort();
  return m_server.listen(address, port);
}

void TlsFront::onEncrypted(QSslSocket* socket) {
  if (socket->sslConfiguration().nextNegotiatedProtocol() == QByteArrayLiteral("h2")) {
    bridgeToGrpc(socket);
  } else {
    new SignInEndpoint(socket, m_store);
  }
}

void TlsFront::bridgeToGrpc(QSslSocket* socket) {
  auto* inner = new QTcpSocket(socket);
  // Writes made before the connection is up are buffered and sent once it is.
  inner->connectToHost(QHostAddress::LocalHost, m_grpcPort);
  const auto forwardOut = [socket, inner] {
    if (const QByteArray bytes = socket->readAll(); !bytes.isEmpty()) inner->write(bytes);
  };
  const auto forwardIn = [socket, inner] {
    if (const QByteArray bytes = inner->readAll(); !bytes.isEmpty()) socket->write(bytes);
  };
  connect(socket, &QIODevice::readyRead, inner, forwardOut);
  connect(inner, &QIODevice::readyRead, socket, forwardIn);
  connect(socket, &QAbstractSocket::disconnected, inner, [inner] { inner->disconnectFromHost(); });
  connect(inner, &QAbstractSocket::disconnected, socket, [socket] { socket->disconnectFromHost(); });
  // A refused connect raises an error without a disconnect, so this also drops the client when the
  // gRPC port does not answer.
  connect(inner, &QAbstractSocket::errorOccurred, socket, [socket] { socket->disconnectFromHost(); });
  connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
  // Bytes that arrived before readyRead was connected raise no new signal, so they are forwarded
  // by hand.
  forwardOut();
}
