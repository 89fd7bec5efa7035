#pragma once

#include <QByteArray>

// Ed25519 as in RFC 8032: no pre-hash, no context. A key that is not a valid point, or anything
// else OpenSSL refuses, counts as a wrong signature.
class Ed25519 final {
 public:
  static bool verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);
};
