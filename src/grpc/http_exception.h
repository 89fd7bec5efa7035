#pragma once

#include <stdexcept>
#include <string>

#include <QString>

// A failure of PinnedHttpClient: the connection, the TLS handshake, the read limits, or an
// answer it could not parse.
class HttpException final : public std::runtime_error {
 public:
  enum class Kind { Connection, Handshake, Timeout, Protocol };

  HttpException(Kind kind, const QString& message)
      : std::runtime_error(message.toStdString()), m_kind(kind) {}

  Kind kind() const { return m_kind; }
  QString message() const { return QString::fromStdString(what()); }

 private:
  Kind m_kind;
};
