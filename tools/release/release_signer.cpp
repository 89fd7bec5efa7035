/*
 * Reads an Ed25519 private key from a PEM file through OpenSSL and signs whole messages with it.
 * Loading checks the key type once, so the signing and public-key methods rely on it without
 * checking again. The signer owns the key until it is moved from or destroyed.
 */
#include "release_signer.h"

#include <cstdio>

#include <openssl/pem.h>

std::optional<ReleaseSigner> ReleaseSigner::load(const QString& pemPath, QString* problem) {
  FILE* file = std::fopen(pemPath.toLocal8Bit().constData(), "r");
  if (!file) {
    *problem = QStringLiteral("cannot read the key %1").arg(pemPath);
    return std::nullopt;
  }
  EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  // Null is tested first because the type query needs a key; EVP_PKEY_free accepts null, so both
  // failures share this exit.
  if (!key || EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(key);
    *problem = QStringLiteral("%1 is not an Ed25519 private key").arg(pemPath);
    return std::nullopt;
  }
  return ReleaseSigner(key);
}

ReleaseSigner::~ReleaseSigner() {
  // After a move the key is null and this does nothing, so it is freed once.
  EVP_PKEY_free(m_key);
}

QByteArray ReleaseSigner::sign(const QByteArray& message) const {
  QByteArray signature(64, '\0');
  size_t length = 64;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // Ed25519 does its own hashing, so the digest stays null and the message goes in one call.
  const bool signed_ = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key) == 1 &&
                       EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                                      reinterpret_cast<const unsigned char*>(message.constData()),
                                      static_cast<size_t>(message.size())) == 1;
  EVP_MD_CTX_free(context);
  // Failure shows only as an empty array, which callers must check for.
  return signed_ ? signature : QByteArray();
}

QString ReleaseSigner::publicKeyBase64() const {
  QByteArray key(32, '\0');
  size_t length = 32;
  EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(key.data()), &length);
  // The 32 raw bytes become 44 Base64 characters, padding included.
  return QString::fromLatin1(key.toBase64());
}
