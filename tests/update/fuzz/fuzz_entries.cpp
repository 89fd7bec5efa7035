/*
 * Feeds raw bytes to the updater's parsers and traps when an answer breaks a basic promise. Both
 * manifest drivers pass what they parsed on to the same entry check. A ManifestException is a
 * valid answer as long as it has a message; any other exception escapes to the caller.
 */
#include "fuzz_entries.h"

#include <QBuffer>
#include <QString>

#include "update/archive_guard.h"
#include "update/manifest_exception.h"
#include "update/manifest_verifier.h"

namespace UpdateFuzz {

namespace {

// The public key of RFC 8032's first test vector; the seed envelopes are signed with its secret.
const QString kTrustedKey = QStringLiteral("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");

// A manifest without this app is fine; an entry that is returned must have a positive size and a
// 64-character hash.
void readEntry(const Manifest& manifest) {
  try {
    if (const auto entry = manifest.app(QStringLiteral("orvel"))) {
      if (entry->latest.zipSize < 1 || entry->latest.zipSha256.size() != 64) __builtin_trap();
    }
  } catch (const ManifestException& e) {
    if (e.message().isEmpty()) __builtin_trap();
  }
}

}  // namespace

void envelope(const QByteArray& document) {
  const ManifestVerifier verifier({{QStringLiteral("apps-1"), kTrustedKey}});
  try {
    readEntry(verifier.verify(QString::fromUtf8(document)));
  } catch (const ManifestException& e) {
    if (e.message().isEmpty()) __builtin_trap();
  }
}

void payload(const QByteArray& bytes) {
  try {
    readEntry(ManifestVerifier::readPayload(bytes));
  } catch (const ManifestException& e) {
    if (e.message().isEmpty()) __builtin_trap();
  }
}

void directory(const QByteArray& archive) {
  QByteArray bytes = archive;
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  // Acceptance and a worded refusal both pass.
  if (const auto refused = ArchiveGuard::refusal(device); refused && refused->isEmpty()) __builtin_trap();
}

}  // namespace UpdateFuzz
