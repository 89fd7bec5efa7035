#pragma once

#include <QMap>
#include <QString>

#include "update/manifest.h"

// Checks that a manifest was signed by one of the maker's keys and reads its payload.
class ManifestVerifier final {
 public:
  static constexpr const char* kPlaceholderKey = "REPLACE_WITH_APPS_1_ED25519_PUBLIC_KEY_BASE64";

  // Key id to the Ed25519 public key as standard base64 of its 32 bytes.
  explicit ManifestVerifier(QMap<QString, QString> trustedKeys) : m_trustedKeys(std::move(trustedKeys)) {}

  const QMap<QString, QString>& trustedKeys() const { return m_trustedKeys; }

  // The keys this build trusts.
  static ManifestVerifier builtIn();

  // Throws ManifestException; the first failing step decides the message.
  Manifest verify(const QString& document) const;
  // The steps after the signature check: the signed payload bytes as a Manifest.
  static Manifest readPayload(const QByteArray& payload);

 private:
  QMap<QString, QString> m_trustedKeys;
};
