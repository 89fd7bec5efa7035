#pragma once

#include <QSslServer>

class FakeStore;

// The activation port: one TLS listener whose connections go by the protocol the client asked
// for in the handshake (ALPN). "h2" is gRPC, handed to the gRPC server over a socket pair;
// "http/1.1" or nothing is the sign-in endpoint.
class TlsFront final : public QObject {
 public:
  TlsFront(QSslConfiguration tls, quint16 grpcPort, FakeStore* store);

  bool listen(const QHostAddress& address, quint16 port);
  quint16 port() const { return m_server.serverPort(); }
  // What clients see of a restart: every connection is dropped and the port closed, then it
  // listens again on the same port.
  bool restart();

 private:
  void onEncrypted(QSslSocket* socket);
  void bridgeToGrpc(QSslSocket* socket);

  QSslServer m_server;
  quint16 m_grpcPort;
  FakeStore* m_store;
};
