// An update module of another form of the engine interface: its factory makes nothing for this
// program's form, as a module of another version does.
#include "update/update_engine.h"

extern "C" __attribute__((visibility("default"))) UpdateEngine* orvelCreateUpdateEngine(int,
                                                                                        const AppIdentity&) {
  return nullptr;
}
