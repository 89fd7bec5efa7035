/*
 * Packs one refusal twice: as a plain gRPC code and message, and as a serialized google.rpc.Status
 * whose packed detail adds the reason and the retry delay.
 */
#include "status_mapping.h"

#include "activation/v1/activation.pb.h"
#include "google/rpc/status.pb.h"

grpc::Status statusFrom(const ApiException& refusal) {
  varnet::activation::v1::ErrorDetail detail;
  detail.set_reason(refusal.reason());
  detail.set_message(refusal.message().toStdString());
  detail.set_retry_after_seconds(static_cast<qint32>(refusal.retryAfterSeconds()));
  // Only a refusal that carries a current value sets this field; otherwise it stays absent.
  if (refusal.current()) *detail.mutable_current() = *refusal.current();

  google::rpc::Status status;
  status.set_code(refusal.code());
  status.set_message(refusal.message().toStdString());
  status.add_details()->PackFrom(detail);
  return grpc::Status(static_cast<grpc::StatusCode>(refusal.code()), refusal.message().toStdString(),
                      status.SerializeAsString());
}
