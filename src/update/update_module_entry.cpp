// The update module's one export, which Updater looks up once it has opened the module.
#include "update/manifest_updater.h"
#include "update/update_engine.h"

extern "C" __attribute__((visibility("default"))) UpdateEngine* orvelCreateUpdateEngine(
    int abi, const AppIdentity& identity) {
  if (abi != kUpdateEngineAbi) return nullptr;
  return new ManifestUpdater(ManifestUpdater::defaults(identity));
}
