// The live module's one export, which App's stand-in backend looks up once it has opened the module.
#include "api/live_backend_module.h"
#include "grpc/grpc_backend.h"

extern "C" __attribute__((visibility("default"))) Backend* orvelCreateLiveBackend(
    int abi, Session* session, const QByteArray& authorityPem) {
  if (abi != LiveBackendModule::kAbi) return nullptr;
  return new GrpcBackend(session, authorityPem);
}
