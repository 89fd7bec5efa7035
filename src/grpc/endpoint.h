#pragma once

#include <QString>

// Where one service process is reached: the TCP connect host, the port, and the TLS server name
// that its certificate must carry. Both processes share the connect host and are told apart by
// port and server name.
struct Endpoint {
  QString host;
  quint16 port = 0;
  QString authority;

  static constexpr quint16 kActivationPort = 9000;
  static constexpr quint16 kAssurancePort = 9100;

  // host:port
  QString toString() const { return host + QLatin1Char(':') + QString::number(port); }

  // The two endpoints of this build.
  static Endpoint activation();
  static Endpoint assurance();
};
