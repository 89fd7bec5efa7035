#include "core/api_exception.h"

#include <array>

ApiException::ApiException(int code, QString message, Reason reason, qint64 retryAfterSeconds,
                           std::optional<Device> current)
    : m_code(code),
      m_message(std::move(message)),
      m_reason(reason),
      m_retryAfterSeconds(retryAfterSeconds),
      m_current(std::move(current)),
      m_what(toString().toStdString()) {}

QString ApiException::codeName(int code) {
  static constexpr std::array<const char*, 17> kNames = {
      "OK",        "CANCELLED",         "UNKNOWN",  "INVALID_ARGUMENT", "DEADLINE_EXCEEDED", "NOT_FOUND",
      "ALREADY_EXISTS", "PERMISSION_DENIED", "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION", "ABORTED",
      "OUT_OF_RANGE",   "UNIMPLEMENTED",     "INTERNAL", "UNAVAILABLE", "DATA_LOSS", "UNAUTHENTICATED"};
  if (code >= 0 && code < static_cast<int>(kNames.size())) return QString::fromLatin1(kNames[code]);
  return QStringLiteral("CODE_%1").arg(code);
}

QString ApiException::reasonSlug() const {
  QString name;
  if (m_reason == varnet::activation::v1::ERROR_REASON_UNSPECIFIED) {
    name = codeName(m_code);
  } else {
    name = QString::fromStdString(varnet::activation::v1::ErrorReason_Name(m_reason));
    name.remove(0, QStringLiteral("ERROR_REASON_").size());
  }
  return name.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString ApiException::toString() const {
  return QStringLiteral("ApiException(%1 %2: %3)").arg(codeName(m_code), reasonSlug(), m_message);
}
