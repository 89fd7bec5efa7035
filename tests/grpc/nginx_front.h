#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "test_certs.h"

// nginx, one process for one test, as the TLS front of the development service's sign-in: it keeps
// connections alive and chunks what it changes, as a proxy or CDN in front of the service may.
// Each port shows one way of answering:
//   proxy    the service's answers passed on, with their Content-Length;
//   chunked  the same answers with a byte substituted, so their length is unknown and they go out
//            chunked;
//   noRefresh, noExpiry, emptyAccess   nginx's own 200 sign-in answers, each missing one thing.
class NginxFront final {
 public:
  struct Ports {
    quint16 proxy = 0;
    quint16 chunked = 0;
    quint16 noRefresh = 0;
    quint16 noExpiry = 0;
    quint16 emptyAccess = 0;
  };

  static QString executable() {
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (!onPath.isEmpty()) return onPath;
    return QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
  }

  ~NginxFront() { stop(); }

  // Starts nginx in front of the service's activation port; false, with nginx's own words in
  // log(), when it did not come up. Ports are taken free just before; a port someone else took
  // meanwhile makes nginx fail to bind, and the next attempt takes new ones.
  bool start(quint16 upstreamPort) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      stop();
      m_ports = freePorts();
      writeConfig(upstreamPort);
      m_process.setProgram(executable());
      m_process.setArguments({QStringLiteral("-p"), m_dir.path(), QStringLiteral("-e"), errorLogPath(),
                              QStringLiteral("-c"), m_dir.filePath(QStringLiteral("nginx.conf"))});
      m_process.setProcessChannelMode(QProcess::MergedChannels);
      m_process.start();
      if (waitListening()) return true;
    }
    return false;
  }

  const Ports& ports() const { return m_ports; }

  QByteArray log() {
    QFile errors(errorLogPath());
    errors.open(QIODevice::ReadOnly);
    return m_process.readAll() + errors.readAll();
  }

 private:
  static Ports freePorts() {
    QTcpServer probes[5];
    quint16 ports[5] = {};
    for (int i = 0; i < 5; ++i) {
      probes[i].listen(QHostAddress::LocalHost, 0);
      ports[i] = probes[i].serverPort();
    }
    return Ports{.proxy = ports[0],
                 .chunked = ports[1],
                 .noRefresh = ports[2],
                 .noExpiry = ports[3],
                 .emptyAccess = ports[4]};
  }

  QString errorLogPath() const { return m_dir.filePath(QStringLiteral("error.log")); }

  void writeConfig(quint16 upstreamPort) {
    const QString cert = testcerts::path(QStringLiteral("pinned-activation.crt"));
    const QString key = testcerts::path(QStringLiteral("pinned-activation.key"));
    const auto listen = [&](quint16 port) {
      return QStringLiteral("    listen 127.0.0.1:%1 ssl;\n").arg(port);
    };
    const QString tls =
        QStringLiteral("    ssl_certificate %1;\n    ssl_certificate_key %2;\n").arg(cert, key);
    const QString upstream = QStringLiteral(
        "      proxy_pass https://devservice;\n"
        "      proxy_http_version 1.1;\n"
        "      proxy_set_header Connection \"\";\n");
    QString config;
    config += QStringLiteral(
                  "daemon off;\nmaster_process off;\npid %1/nginx.pid;\nerror_log %2 info;\n"
                  "events { worker_connections 64; }\n"
                  "http {\n"
                  "  access_log off;\n"
                  "  client_body_temp_path %1/body;\n  proxy_temp_path %1/proxy;\n"
                  "  fastcgi_temp_path %1/fastcgi;\n  uwsgi_temp_path %1/uwsgi;\n  scgi_temp_path %1/scgi;\n"
                  "  keepalive_timeout 300s;\n"
                  "  upstream devservice { server 127.0.0.1:%3; keepalive 4; }\n"
                  "  map $server_port $answer {\n"
                  "    %4 '{\"access_token\":\"a\",\"expires_in\":60}';\n"
                  "    %5 '{\"access_token\":\"a\",\"refresh_token\":\"r\"}';\n"
                  "    %6 '{\"access_token\":\"\",\"refresh_token\":\"r\",\"expires_in\":60}';\n"
                  "  }\n")
                  .arg(m_dir.path(), errorLogPath())
                  .arg(upstreamPort)
                  .arg(m_ports.noRefresh)
                  .arg(m_ports.noExpiry)
                  .arg(m_ports.emptyAccess);
    config += QStringLiteral("  server {\n") + listen(m_ports.proxy) + tls +
              QStringLiteral("    location / {\n") + upstream + QStringLiteral("    }\n  }\n");
    config += QStringLiteral("  server {\n") + listen(m_ports.chunked) + tls +
              QStringLiteral("    location / {\n") + upstream +
              QStringLiteral(
                  "      sub_filter_types application/json;\n"
                  "      sub_filter_once off;\n"
                  "      sub_filter '\"access_token\"' '\"access_token\"';\n"
                  "    }\n  }\n");
    config += QStringLiteral("  server {\n") + listen(m_ports.noRefresh) + listen(m_ports.noExpiry) +
              listen(m_ports.emptyAccess) + tls +
              QStringLiteral(
                  "    location / {\n"
                  "      default_type application/json;\n"
                  "      return 200 $answer;\n"
                  "    }\n  }\n}\n");
    QFile file(m_dir.filePath(QStringLiteral("nginx.conf")));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(config.toUtf8());
  }

  // Up once every port takes a connection; false when nginx ended first or took over 20 s.
  bool waitListening() {
    if (!m_process.waitForStarted(5000)) return false;
    const quint16 all[] = {m_ports.proxy, m_ports.chunked, m_ports.noRefresh, m_ports.noExpiry,
                           m_ports.emptyAccess};
    for (const quint16 port : all) {
      bool up = false;
      for (QDeadlineTimer limit(20'000); !up && !limit.hasExpired();) {
        if (m_process.state() == QProcess::NotRunning) return false;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        up = probe.waitForConnected(1000);
        if (!up) m_process.waitForFinished(50);
      }
      if (!up) return false;
    }
    return true;
  }

  void stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }

  QTemporaryDir m_dir;
  QProcess m_process;
  Ports m_ports;
};
