#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

// The maker's Ed25519 signing key, read from a PEM file (openssl genpkey -algorithm ed25519).
class ReleaseSigner final {
 public:
  static std::optional<ReleaseSigner> load(const QString& pemPath, QString* problem);
  ~ReleaseSigner();
  ReleaseSigner(ReleaseSigner&& other) noexcept : m_key(other.m_key) { other.m_key = nullptr; }
  ReleaseSigner(const ReleaseSigner&) = delete;
  ReleaseSigner& operator=(const ReleaseSigner&) = delete;
  ReleaseSigner& operator=(ReleaseSigner&&) = delete;

  QByteArray sign(const QByteArray& message) const;
  QString publicKeyBase64() const;

 private:
  explicit ReleaseSigner(EVP_PKEY* key) : m_key(key) {}

  EVP_PKEY* m_key = nullptr;
};
