#include "main/make_backend.h"

#include "grpc/grpc_backend.h"

std::unique_ptr<Backend> makeBackend(Session* session, const QByteArray& certificateAuthority) {
  return std::make_unique<GrpcBackend>(session, certificateAuthority);
}
