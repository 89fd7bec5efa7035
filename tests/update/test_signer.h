#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

// An Ed25519 key made for one test run, standing in for the maker's signing key.
class TestSigner final {
 public:
  TestSigner();
  // From a 32-byte RFC 8032 secret key.
  explicit TestSigner(const QByteArray& seed);
  ~TestSigner();
  TestSigner(const TestSigner&) = delete;
  TestSigner& operator=(const TestSigner&) = delete;

  QByteArray publicKey() const;
  QString publicKeyBase64() const { return QString::fromLatin1(publicKey().toBase64()); }
  QByteArray sign(const QByteArray& message) const;
  // The document the update store serves for these payload bytes.
  QString envelope(const QByteArray& payload, const QString& keyId = QStringLiteral("apps-1")) const;

 private:
  EVP_PKEY* m_key = nullptr;
};
