#pragma once

#include <exception>
#include <map>
#include <optional>
#include <string>

#include <QString>

#include "activation/v1/activation.pb.h"

// The one error type for everything the service refuses, and for the sign-in client's own
// failures. Immutable.
class ApiException final : public std::exception {
 public:
  using Reason = varnet::activation::v1::ErrorReason;
  using Device = varnet::activation::v1::Device;

  static constexpr int kCancelled = 1;
  static constexpr int kDeadlineExceeded = 4;
  static constexpr int kNotFound = 5;
  static constexpr int kPermissionDenied = 7;
  static constexpr int kResourceExhausted = 8;
  static constexpr int kFailedPrecondition = 9;
  static constexpr int kAborted = 10;
  static constexpr int kUnavailable = 14;
  static constexpr int kUnauthenticated = 16;

  ApiException(int code, QString message, Reason reason = varnet::activation::v1::ERROR_REASON_UNSPECIFIED,
               qint64 retryAfterSeconds = 0, std::optional<Device> current = std::nullopt);

  int code() const { return m_code; }
  const QString& message() const { return m_message; }
  Reason reason() const { return m_reason; }
  qint64 retryAfterSeconds() const { return m_retryAfterSeconds; }
  const std::optional<Device>& current() const { return m_current; }

  // Trailing metadata of a call: name -> value bytes, as the gRPC layer hands them over.
  using Metadata = std::multimap<std::string, std::string>;

  // The exception for a failed gRPC call. The service's ErrorDetail is looked for first in
  // errorDetails (an encoded google.rpc.Status, as the gRPC layer already extracted it), then in
  // the "grpc-status-details-bin" trailer (base64, standard or URL-safe, padded or not).
  // Never throws: a malformed detail leaves the plain code and message, or the last detail
  // read before the fault. An empty message counts as none.
  static ApiException fromGrpc(int code, std::optional<QString> message,
                               const Metadata& trailingMetadata = {}, const std::string& errorDetails = {});

  // "OK", "CANCELLED", ... "UNAUTHENTICATED"; "CODE_<n>" for anything else.
  static QString codeName(int code);
  // Lower-case, dash-separated: the reason without its prefix, or the code's name without one.
  QString reasonSlug() const;
  // "ApiException(<code name> <reason slug>: <message>)"
  QString toString() const;
  const char* what() const noexcept override { return m_what.c_str(); }

 private:
  int m_code;
  QString m_message;
  Reason m_reason;
  qint64 m_retryAfterSeconds;
  std::optional<Device> m_current;
  std::string m_what;
};
