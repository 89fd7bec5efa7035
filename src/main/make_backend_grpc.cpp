/*
 * Makes the backend that uses the live gRPC service, with no demo panel and no deferred work.
 */
#include "main/make_backend.h"

#include "grpc/grpc_backend.h"

MadeBackend makeBackend(Session* session, const QByteArray& certificateAuthority) {
  return MadeBackend{.backend = std::make_unique<GrpcBackend>(session, certificateAuthority),
                     .demo = nullptr};
}
