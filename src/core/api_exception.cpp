/*
 * Turns a failed gRPC call into one exception that carries the status code, a readable message
 * and, where the service sent an ErrorDetail, its reason, retry delay and current device. The
 * detail is unpacked from an encoded google.rpc.Status, taken from the call's error details or
 * else from a base64 trailer. Decoding faults surface as empty optionals, so a damaged detail
 * falls back to the plain code and message. The text for what() is composed once, during
 * construction, from the code name, the reason slug and the message.
 */
#include "core/api_exception.h"

#include <array>

#include <QByteArray>

#include "google/rpc/status.pb.h"

namespace {

using varnet::activation::v1::ErrorDetail;

constexpr char kDetailsTrailer[] = "grpc-status-details-bin";
constexpr char kErrorDetailTypeUrl[] = "type.googleapis.com/varnet.activation.v1.ErrorDetail";

// The last ErrorDetail among the status's details. A fault ends the search but keeps what an
// earlier detail gave.
std::optional<ErrorDetail> lastErrorDetail(const std::string& encodedStatus) {
  google::rpc::Status status;
  if (!status.ParseFromString(encodedStatus)) return std::nullopt;
  std::optional<ErrorDetail> found;
  for (const auto& any : status.details()) {
    // Details of other types are legal in a status and are skipped, not treated as a fault.
    if (any.type_url() != kErrorDetailTypeUrl) continue;
    ErrorDetail detail;
    if (!detail.ParseFromString(any.value())) break;
    found = std::move(detail);
  }
  return found;
}

// Tries the standard alphabet, then the URL-safe one. Aborting on errors is what makes the first
// attempt fail instead of skipping foreign characters: "-_8" is rejected as standard and then
// decodes to the bytes FB FF.
std::optional<std::string> decodeBase64(const std::string& text) {
  const QByteArray input = QByteArray::fromStdString(text);
  for (const auto alphabet : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
    const auto decoded =
        QByteArray::fromBase64Encoding(input, alphabet | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded) return decoded.decoded.toStdString();
  }
  return std::nullopt;
}

// Proto3 enums can hold numbers missing from the generated code, for which ErrorReason_Name gives
// an empty string, so validity is checked before a name is requested.
bool isNamedReason(ApiException::Reason reason) {
  return reason != varnet::activation::v1::ERROR_REASON_UNSPECIFIED &&
         varnet::activation::v1::ErrorReason_IsValid(reason);
}

}  // namespace

// m_what is declared last and therefore initialised last; toString() reads the code, message and
// reason, which must be set by then.
ApiException::ApiException(int code, QString message, Reason reason, qint64 retryAfterSeconds,
                           std::optional<Device> current)
    : m_code(code),
      m_message(std::move(message)),
      m_reason(reason),
      m_retryAfterSeconds(retryAfterSeconds),
      m_current(std::move(current)),
      m_what(toString().toStdString()) {}

ApiException ApiException::fromGrpc(int code, std::optional<QString> message,
                                    const Metadata& trailingMetadata, const std::string& errorDetails) {
  std::optional<ErrorDetail> detail;
  if (!errorDetails.empty()) detail = lastErrorDetail(errorDetails);
  // The trailer is consulted also when errorDetails was present but gave no ErrorDetail.
  if (!detail) {
    const auto trailer = trailingMetadata.find(kDetailsTrailer);
    if (trailer != trailingMetadata.end()) {
      if (const auto encodedStatus = decodeBase64(trailer->second)) detail = lastErrorDetail(*encodedStatus);
    }
  }

  QString text;
  // The service's own message wins over the gRPC one, and the code's name is the last resort. A
  // detail with an empty message still supplies its reason and the other fields.
  if (detail && !detail->message().empty()) {
    text = QString::fromStdString(detail->message());
  } else if (message && !message->isEmpty()) {
    text = *message;
  } else {
    text = codeName(code);
  }
  if (!detail) return ApiException(code, text);
  std::optional<Device> current;
  // Checks presence, so a missing device stays nullopt instead of becoming a default-constructed
  // one.
  if (detail->has_current()) current = detail->current();
  return ApiException(code, text, detail->reason(), detail->retry_after_seconds(), std::move(current));
}

// The position in the table is the code, so the order must not change: 5 gives "NOT_FOUND", while
// 17 and -1 fall outside and give "CODE_17" and "CODE_-1".
QString ApiException::codeName(int code) {
  static constexpr std::array<const char*, 17> kNames = {
      "OK",        "CANCELLED",      "UNKNOWN",           "INVALID_ARGUMENT",   "DEADLINE_EXCEEDED",
      "NOT_FOUND", "ALREADY_EXISTS", "PERMISSION_DENIED", "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION",
      "ABORTED",   "OUT_OF_RANGE",   "UNIMPLEMENTED",     "INTERNAL",           "UNAVAILABLE",
      "DATA_LOSS", "UNAUTHENTICATED"};
  if (code >= 0 && code < static_cast<int>(kNames.size())) return QString::fromLatin1(kNames[code]);
  return QStringLiteral("CODE_%1").arg(code);
}

QString ApiException::reasonSlug() const {
  QString name;
  // A reason this build does not know (a newer service) tells the user no more than none at all.
  if (!isNamedReason(m_reason)) {
    // Code 7 without a known reason ends up as "permission-denied".
    name = codeName(m_code);
  } else {
    name = QString::fromStdString(varnet::activation::v1::ErrorReason_Name(m_reason));
    // Cuts by length without comparing, so it relies on each reason's name starting with this
    // prefix.
    name.remove(0, QStringLiteral("ERROR_REASON_").size());
  }
  return name.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString ApiException::toString() const {
  return QStringLiteral("ApiException(%1 %2: %3)").arg(codeName(m_code), reasonSlug(), m_message);
}
