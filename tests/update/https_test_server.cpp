/*
 * Runs a small HTTPS server on a loopback port inside the test process and replies from a table of
 * canned responses. The constructor makes a key and certificate with the openssl command, can add
 * the certificate to the process-wide TLS defaults, and starts listening. Tests fill the table
 * through serve and serveDripping; data arriving on a socket leads to answer, which counts the
 * request and writes the reply, passing slow bodies to drip. This relies on signals and timers, so
 * a waiting test must keep the event loop turning.
 */
#include "update/https_test_server.h"

#include <stdexcept>

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

HttpsTestServer::HttpsTestServer(bool trusted) {
  const QString key = m_dir.filePath(QStringLiteral("key.pem"));
  const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
  QProcess openssl;
  openssl.start(
      QStringLiteral("openssl"),
      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
       QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
  if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
    throw std::runtime_error("cannot make the test certificate: " +
                             openssl.readAllStandardError().toStdString());

  QFile certFile(cert);
  QFile keyFile(key);
  certFile.open(QIODevice::ReadOnly);
  keyFile.open(QIODevice::ReadOnly);
  const QSslCertificate certificate(&certFile, QSsl::Pem);
  const QSslKey privateKey(&keyFile, QSsl::Ec, QSsl::Pem);

  if (trusted) {
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    trust.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trust);
  }

  QSslConfiguration serverConfig = QSslConfiguration::defaultConfiguration();
  serverConfig.setLocalCertificate(certificate);
  serverConfig.setPrivateKey(privateKey);
  serverConfig.setPeerVerifyMode(QSslSocket::VerifyNone);
  m_server.setSslConfiguration(serverConfig);
  connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
    // One signal may stand for several connections, so the queue is drained until it yields null.
    while (auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection())) {
      connect(socket, &QSslSocket::readyRead, this, [this, socket] { answer(socket); });
      connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  // Port 0 lets the system pick a free port, which url() reads back.
  if (!m_server.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("cannot listen");
}

void HttpsTestServer::serve(const QString& path, QByteArray body, int status, QByteArray headers) {
  m_responses.insert(path,
                     Response{.status = status, .body = std::move(body), .headers = std::move(headers)});
}

void HttpsTestServer::serveDripping(const QString& path, QByteArray body,
                                    std::chrono::milliseconds interval) {
  m_responses.insert(path, Response{.status = 200, .body = std::move(body), .drip = interval});
}

QUrl HttpsTestServer::url(const QString& path) const {
  return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

int HttpsTestServer::totalRequests() const {
  int total = 0;
  for (const int count : m_requests) total += count;
  return total;
}

QUrl HttpsTestServer::closedUrl(const QString& path) {
  QTcpServer probe;
  // Listening for a moment finds a port that was free; closing it again leaves the address without
  // a listener.
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port).arg(path));
}

void HttpsTestServer::answer(QSslSocket* socket) {
  // A request may arrive in pieces, so the bytes so far are kept on the socket until the blank
  // line that ends the headers.
  QByteArray request = socket->property("request").toByteArray() + socket->readAll();
  socket->setProperty("request", request);
  if (!request.contains("\r\n\r\n")) return;
  // "GET /good.zip HTTP/1.1" splits into three words, and the second is the key for both the
  // counts and the responses.
  const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
  const QString path = words.size() > 1 ? QString::fromLatin1(words.at(1)) : QString();
  m_requests[path] += 1;
  const Response response = m_responses.value(path, Response{.status = 404, .body = "not here"});
  if (response.status == 0) return;
  QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Whatever\r\n";
  head += "Content-Type: application/octet-stream\r\nContent-Length: " +
          QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n" + response.headers + "\r\n";
  socket->write(head);
  if (response.drip.count() > 0) {
    drip(socket, response.body, response.drip);
    return;
  }
  socket->write(response.body);
  socket->disconnectFromHost();
}

void HttpsTestServer::drip(QSslSocket* socket, QByteArray rest, std::chrono::milliseconds interval) {
  if (rest.isEmpty()) {
    socket->disconnectFromHost();
    return;
  }
  // The socket is the timer's context object: if the client hangs up and the socket is deleted,
  // the pending step is dropped instead of writing to a dead pointer.
  QTimer::singleShot(interval, socket, [this, socket, rest, interval] {
    socket->write(rest.left(1));
    drip(socket, rest.mid(1), interval);
  });
}
