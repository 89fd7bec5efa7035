/*
 * Answers a loopback TLS connection once a whole HTTP request has come in. The constructor loads
 * the chain and key and listens on a port the system picks; each accepted socket gets its own
 * entry in m_requests, which onData fills until head and body are complete. The scripted reply is
 * read at that moment, so a test must set it before then.
 */
#include "tls_test_server.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

#include "test_certs.h"

TlsTestServer::TlsTestServer(const QString& chain, const QString& key) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  const QList<QSslCertificate> certificates = QSslCertificate::fromData(testcerts::read(chain), QSsl::Pem);
  tls.setLocalCertificateChain(certificates);
  tls.setPrivateKey(QSslKey(testcerts::read(key), QSsl::Ec, QSsl::Pem));
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  m_server.setSslConfiguration(tls);
  connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
    while (auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection())) onConnection(socket);
  });
  if (!m_server.listen(QHostAddress::LocalHost, 0)) qFatal("test TLS server can not listen");
}

void TlsTestServer::onConnection(QSslSocket* socket) {
  socket->setParent(this);
  // The handlers keep an index because a later connection may make the list grow and move its
  // elements.
  const int index = static_cast<int>(m_requests.size());
  m_requests.append(QByteArray());
  connect(socket, &QSslSocket::encrypted, this, [this] { ++m_handshakes; });
  connect(socket, &QIODevice::readyRead, this, [this, socket, index] { onData(socket, index); });
}

void TlsTestServer::onData(QSslSocket* socket, int index) {
  QByteArray& received = m_requests[index];
  received += socket->readAll();
  const qsizetype headEnd = received.indexOf("\r\n\r\n");
  if (headEnd < 0) return;
  const QByteArray head = received.left(headEnd).toLower();
  const qsizetype lengthAt = head.indexOf("content-length:");
  qsizetype length = 0;
  if (lengthAt >= 0) {
    qsizetype lineEnd = head.indexOf("\r\n", lengthAt);
    if (lineEnd < 0) lineEnd = head.size();
    length = head.mid(lengthAt + 15, lineEnd - lengthAt - 15).trimmed().toLongLong();
  }
  // The 4 is the blank line's "\r\n\r\n": with headEnd 100 and a content length of 20, the answer
  // waits for 124 bytes.
  if (received.size() < headEnd + 4 + length) return;
  // Later bytes are still recorded but draw no second answer.
  if (socket->property("answered").toBool()) return;
  socket->setProperty("answered", true);

  if (m_reply.silent) return;
  socket->write(m_reply.bytes);
  socket->flush();
  if (!m_reply.keepOpen) socket->disconnectFromHost();
}
