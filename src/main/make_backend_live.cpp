#include "main/make_backend.h"

#include "main/module_backend.h"

MadeBackend makeBackend(Session* session, const QByteArray& certificateAuthority) {
  auto backend = std::make_unique<ModuleBackend>(session, certificateAuthority);
  ModuleBackend* stand = backend.get();
  // grpc++ and the live service access load after the first frame, off the UI thread.
  return MadeBackend{
      .backend = std::move(backend), .demo = nullptr, .afterFirstFrame = [stand] { stand->start(); }};
}
