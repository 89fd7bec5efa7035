/*
 * Turns the end of a grpc++ call into an ApiException, and builds the statuses and message texts
 * used when a call never got as far as an answer.
 */
#include "grpc/grpc_status.h"

ApiException apiExceptionFromGrpc(const grpc::Status& status, const grpc::ClientContext& context,
                                  bool headersReceived) {
  ApiException::Metadata trailers;
  for (const auto& [name, value] : context.GetServerTrailingMetadata()) {
    // The name and value are views with a length and no closing null, so each string is built from
    // pointer and size.
    trailers.emplace(std::string(name.data(), name.size()), std::string(value.data(), value.size()));
  }
  std::optional<QString> message;
  if (!status.error_message().empty()) message = QString::fromStdString(status.error_message());
  // A single trailer is enough to keep the service's own message.
  if (status.error_code() == grpc::StatusCode::UNAVAILABLE && !headersReceived && trailers.empty()) {
    message = connectingFailure(message.value_or(QString()));
  }
  return ApiException::fromGrpc(status.error_code(), message, trailers, status.error_details());
}

grpc::Status tokenSupplierFailure(const QString& failureText) {
  return grpc::Status(grpc::StatusCode::UNAVAILABLE, ("Error making call: " + failureText).toStdString());
}

QString connectingFailure(const QString& reason) {
  return QStringLiteral("Error connecting: ") + reason;
}
