/*
 * Holds one Ed25519 key through OpenSSL and signs with it, and wraps a payload with its signature
 * in the JSON text a manifest is served as. Both constructors either leave a usable key or throw,
 * so the other methods use m_key without testing it.
 */
#include "update/test_signer.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

TestSigner::TestSigner() {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  if (!context || EVP_PKEY_keygen_init(context) != 1 || EVP_PKEY_keygen(context, &m_key) != 1)
    throw std::runtime_error("cannot make an Ed25519 key");
  EVP_PKEY_CTX_free(context);
}

TestSigner::TestSigner(const QByteArray& seed) {
  m_key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                       reinterpret_cast<const unsigned char*>(seed.constData()),
                                       static_cast<size_t>(seed.size()));
  if (!m_key) throw std::runtime_error("cannot load the Ed25519 key");
}

TestSigner::~TestSigner() {
  EVP_PKEY_free(m_key);
}

QByteArray TestSigner::publicKey() const {
  QByteArray key(32, '\0');
  // OpenSSL reads this as the room in the buffer and writes back the length used; a raw Ed25519
  // public key takes exactly 32 bytes.
  size_t length = 32;
  EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(key.data()), &length);
  return key;
}

QByteArray TestSigner::sign(const QByteArray& message) const {
  QByteArray signature(64, '\0');
  size_t length = 64;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // Ed25519 does its own hashing, so the digest argument has to stay null, and the message goes in
  // whole through one EVP_DigestSign call.
  EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
  EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                 reinterpret_cast<const unsigned char*>(message.constData()),
                 static_cast<size_t>(message.size()));
  EVP_MD_CTX_free(context);
  return signature;
}

// The signature covers the raw payload bytes, not their base64 text.
QString TestSigner::envelope(const QByteArray& payload, const QString& keyId) const {
  const nlohmann::ordered_json document{{"schema", 1},
                                        {"key_id", keyId.toStdString()},
                                        {"payload", payload.toBase64().toStdString()},
                                        {"sig", sign(payload).toBase64().toStdString()}};
  return QString::fromStdString(document.dump());
}
