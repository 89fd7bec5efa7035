/*
 * Turns the text of a signed update manifest into a Manifest. The outer JSON object carries a key
 * id, a payload and a signature, the last two as base64; verify finds the key by its id, checks
 * the signature over the decoded payload, and then hands those same bytes to readPayload for
 * parsing. readPayload checks no signature itself, so a caller going straight to it must already
 * trust the bytes. Refusals are thrown as ManifestException.
 */
#include "update/manifest_verifier.h"

#include <optional>

#include <QStringDecoder>

#include "core/build_config.h"
#include "update/bundle_settings.h"
#include "update/ed25519.h"
#include "update/manifest_exception.h"
#include "update/manifest_values.h"

namespace {

using Json = nlohmann::ordered_json;

// Integers are compared as integers, other numbers as doubles, so 1 and 1.0 both pass, while 2,
// the string "1" and a missing schema do not.
bool equalsOne(const Json& object) {
  const auto it = object.find("schema");
  if (it == object.end() || !it->is_number()) return false;
  if (ManifestValues::isInteger(*it)) return ManifestValues::toInteger(*it) == 1;
  return it->get<double>() == 1.0;
}

// Standard alphabet with padding; anything looser is refused rather than guessed at.
std::optional<QByteArray> strictBase64(const QByteArray& text) {
  // Padded base64 comes in groups of four characters, so a text of 5 is refused here.
  if (text.size() % 4 != 0) return std::nullopt;
  qsizetype padding = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char c = text.at(i);
    const bool alphabet =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (c == '=') {
      ++padding;
    } else if (!alphabet || padding > 0) {
      // After the first "=" nothing but "=" may follow: "QQ==" passes, "QQ=A" does not.
      return std::nullopt;
    }
  }
  // "A===" has a length of four and its padding at the end, so this count is what refuses it.
  if (padding > 2) return std::nullopt;
  auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return decoded.decoded;
}

// The value must already be known to be a string, since get_ref throws a JSON exception for
// another type; verify checks that first.
QByteArray textOf(const Json& value) {
  return QByteArray::fromStdString(value.get_ref<const std::string&>());
}

}  // namespace

// A key in the running bundle's settings takes precedence over the compiled-in one; either is
// filed under the id "apps-1".
ManifestVerifier ManifestVerifier::builtIn() {
  const QString key =
      BundleSettings::running().updateKeyApps1.value_or(QString::fromUtf8(buildconfig::kUpdateKeyApps1));
  return ManifestVerifier({{QStringLiteral("apps-1"), key}});
}

Manifest ManifestVerifier::verify(const QString& document) const {
  // The parser takes a NUL for the end of the text and would ignore whatever follows it.
  if (document.contains(QChar(0)))
    throw ManifestException(QStringLiteral("The update manifest is not valid JSON."));
  Json envelope;
  try {
    envelope = Json::parse(document.toStdString());
  } catch (const Json::exception&) {
    // A syntax error, or a number too large to read (1e400): either way the text cannot be read.
    throw ManifestException(QStringLiteral("The update manifest is not valid JSON."));
  }
  if (!envelope.is_object()) throw ManifestException(QStringLiteral("The update manifest is not an object."));
  if (!equalsOne(envelope))
    throw ManifestException(QStringLiteral("The update manifest has an unknown schema."));
  const auto keyId = envelope.find("key_id");
  const auto payloadText = envelope.find("payload");
  const auto sigText = envelope.find("sig");
  if (keyId == envelope.end() || !keyId->is_string() || payloadText == envelope.end() ||
      !payloadText->is_string() || sigText == envelope.end() || !sigText->is_string())
    throw ManifestException(QStringLiteral("The update manifest is incomplete."));

  const QString id = QString::fromStdString(keyId->get_ref<const std::string&>());
  const auto trusted = m_trustedKeys.constFind(id);
  if (trusted == m_trustedKeys.constEnd())
    throw ManifestException(
        QStringLiteral("The update manifest is signed with an unknown key (%1).").arg(id));
  // The placeholder's underscores would fail the base64 check anyway; testing for it first gives
  // the operator the real reason.
  if (*trusted == QLatin1String(kPlaceholderKey))
    throw ManifestException(
        QStringLiteral("The update signing key is not configured in this build; updates are refused."));

  const auto key = strictBase64(trusted->toUtf8());
  // Each text is decoded only if the one before it succeeded, so a payload here means key and sig
  // hold values too and can be dereferenced below.
  const auto sig = key ? strictBase64(textOf(*sigText)) : std::nullopt;
  const auto payload = sig ? strictBase64(textOf(*payloadText)) : std::nullopt;
  if (!payload) throw ManifestException(QStringLiteral("The update manifest is not valid base64."));
  if (key->size() != 32)
    throw ManifestException(QStringLiteral("The trusted key %1 is not 32 bytes.").arg(id));
  if (sig->size() != 64)
    throw ManifestException(QStringLiteral("The update signature has the wrong length."));
  // The signature covers the decoded payload bytes, not the envelope's own fields, so nothing from
  // the payload is read before this point.
  if (!Ed25519::verify(*key, *payload, *sig))
    throw ManifestException(QStringLiteral("The update manifest signature is wrong; it was not trusted."));
  return readPayload(*payload);
}

Manifest ManifestVerifier::readPayload(const QByteArray& payload) {
  const QString notJson = QStringLiteral("The update payload is not valid JSON.");
  // Stateless makes a character cut off at the end count as an error instead of being kept for a
  // next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder does its work on conversion to QString, so hasError means something only after
  // this line.
  const QString decoded = utf8(payload);
  if (utf8.hasError() || payload.contains('\0')) throw ManifestException(notJson);
  Json body;
  try {
    body = Json::parse(payload.toStdString());
  } catch (const Json::exception&) {
    throw ManifestException(notJson);
  }
  if (!body.is_object()) throw ManifestException(QStringLiteral("The update payload is not an object."));
  if (!equalsOne(body)) throw ManifestException(QStringLiteral("The update payload has an unknown schema."));
  const auto seq = body.find("seq");
  const auto apps = body.find("apps");
  // Unlike schema, seq must be a true integer: 1.0 is refused.
  if (seq == body.end() || !ManifestValues::isInteger(*seq) || apps == body.end() || !apps->is_object())
    throw ManifestException(QStringLiteral("The update payload is incomplete."));
  // Moved, not copied: copying is recursive, and a deeply nested value would exhaust the stack.
  return Manifest(ManifestValues::toInteger(*seq), std::move(*apps));
}
