/*
 * Extracts update hints from one set of response metadata, and percent-encodes status messages for
 * the wire. fromMetadata() reads each hint on its own, so an absent or unreadable one stays unset
 * without affecting the others. Names are looked up in lower case, so the caller has to supply
 * them that way.
 */
#include "update/server_signals.h"

#include <QStringDecoder>

namespace {

const std::string* first(const ServerSignals::Metadata& metadata, const char* name) {
  const auto it = metadata.find(name);
  return it == metadata.end() ? nullptr : &it->second;
}

// The whole text has to be a number that fits qint64: "87" gives 87, while "87a" and empty text
// give nothing.
std::optional<qint64> decimal(const QString& text) {
  bool ok = false;
  const qint64 value = text.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A broken escape or bytes that are not UTF-8 leave the message as it came.
QString percentDecoded(const std::string& message) {
  QByteArray bytes;
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i] != '%') {
      bytes.append(message[i]);
      continue;
    }
    // Both digits must lie inside the message, or the escape counts as broken. For "%41" i is 0
    // and the size 3, so 2 < 3 holds and the byte is 4 * 16 + 1 = 65, an 'A'.
    const int high = i + 2 < message.size() ? hexValue(message[i + 1]) : -1;
    const int low = i + 2 < message.size() ? hexValue(message[i + 2]) : -1;
    if (high < 0 || low < 0) return QString::fromStdString(message);
    bytes.append(static_cast<char>(high * 16 + low));
    i += 2;
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8(bytes);
  if (utf8.hasError()) return QString::fromStdString(message);
  return decoded;
}

constexpr QLatin1StringView kRefusalMarker("app-update-required:");

}  // namespace

ServerSignals ServerSignals::fromMetadata(const Metadata& metadata) {
  ServerSignals result;
  if (const auto* latest = first(metadata, "x-varnet-app-latest")) {
    const QString text = QString::fromStdString(*latest).trimmed();
    // The build follows the last '+': "1.4.0+87" gives 87. Something must stand before the sign,
    // so "+87" gives nothing.
    const qsizetype plus = text.lastIndexOf(QLatin1Char('+'));
    if (plus > 0) result.latestBuild = decimal(text.mid(plus + 1));
  }
  if (const auto* minimum = first(metadata, "x-varnet-app-minimum"))
    result.minimumBuild = decimal(QString::fromStdString(*minimum).trimmed());
  const auto* status = first(metadata, "grpc-status");
  if (status && *status == "9") {
    const auto* message = first(metadata, "grpc-message");
    QString text = percentDecoded(message ? *message : std::string());
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace()) ++start;
    text = text.mid(start);
    // A marker with nothing after it still sets the refusal, to empty text; that is not the same
    // as no refusal, and UpdateDecision has a sentence of its own for it.
    if (text.startsWith(kRefusalMarker)) result.refusal = text.mid(kRefusalMarker.size()).trimmed();
  }
  return result;
}

std::string ServerSignals::encodeGrpcMessage(const std::string& message) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : message) {
    // A plain char may be signed, and a negative value would index kHex out of bounds. As
    // unsigned, the byte 0xC3 splits into 12 and 3 and becomes "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7e && byte != '%') {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      encoded.push_back(kHex[byte >> 4]);
      encoded.push_back(kHex[byte & 0x0f]);
    }
  }
  return encoded;
}
