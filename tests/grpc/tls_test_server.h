#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>

// A loopback TLS server for the pinned client: presents the given chain, reads one HTTP request
// and answers with whatever the test scripts, then closes unless told to stay silent.
class TlsTestServer final : public QObject {
 public:
  struct Reply {
    QByteArray bytes;
    // Keep the connection open and say nothing more after the bytes.
    bool keepOpen = false;
    // Answer nothing at all.
    bool silent = false;
  };

  // chain and key are file names made by make_test_certs.sh.
  TlsTestServer(const QString& chain, const QString& key);

  quint16 port() const { return m_server.serverPort(); }
  void setReply(Reply reply) { m_reply = std::move(reply); }
  void setReply(QByteArray bytes) { m_reply = Reply{.bytes = std::move(bytes)}; }

  // Everything received on each connection, in order.
  const QList<QByteArray>& requests() const { return m_requests; }
  int handshakes() const { return m_handshakes; }

 private:
  void onConnection(QSslSocket* socket);
  void onData(QSslSocket* socket, int index);

  QSslServer m_server;
  Reply m_reply;
  QList<QByteArray> m_requests;
  int m_handshakes = 0;
};
