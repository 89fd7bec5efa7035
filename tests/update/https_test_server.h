#pragma once

#include <chrono>

#include <QByteArray>
#include <QHash>
#include <QSslServer>
#include <QTemporaryDir>
#include <QUrl>

// A loopback HTTPS server with a certificate made for this run and added to the process's
// default trust, standing in for the update store.
class HttpsTestServer final : public QObject {
  Q_OBJECT

 public:
  // An untrusted server keeps its certificate out of the default trust.
  explicit HttpsTestServer(bool trusted = true);

  // Status 0 reads the request and never answers. Headers are whole lines, each ending in "\r\n".
  void serve(const QString& path, QByteArray body, int status = 200, QByteArray headers = {});
  // Answers at once with the whole length announced, then sends the body one byte per interval.
  void serveDripping(const QString& path, QByteArray body, std::chrono::milliseconds interval);
  // The server's certificate (PEM), for a child process that must trust it too.
  QString certificatePath() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
  QUrl url(const QString& path) const;
  int requestCount(const QString& path) const { return m_requests.value(path); }
  int totalRequests() const;
  void clearCounts() { m_requests.clear(); }

  // An https address on a loopback port where nothing listens.
  static QUrl closedUrl(const QString& path);

 private:
  struct Response {
    int status = 200;
    QByteArray body;
    std::chrono::milliseconds drip{0};
    QByteArray headers{};
  };

  void answer(QSslSocket* socket);
  void drip(QSslSocket* socket, QByteArray rest, std::chrono::milliseconds interval);

  QTemporaryDir m_dir;
  QSslServer m_server;
  QHash<QString, Response> m_responses;
  QHash<QString, int> m_requests;
};
