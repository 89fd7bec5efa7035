#include "main/make_backend.h"

#include <QPointer>

#include "fake/fake_backend.h"
#include "fake/fake_store.h"
#include "ui/demo/fake_demo_panel.h"

MadeBackend makeBackend(Session* session, const QByteArray& /*certificateAuthority*/) {
  // The demo's devices, journal and proposals are built after the first frame (or at the first
  // call that needs them, if one comes sooner): only the directory is needed to sign in.
  auto* store = new FakeStore(FakeStoreOptions{.historyLater = true});
  auto backend = std::make_unique<FakeBackend>(FakeBackend::Options{.session = session, .store = store});
  store->setParent(backend.get());
  auto demo = std::make_unique<FakeDemoPanel>(backend.get());
  QPointer<FakeStore> guard(store);
  return MadeBackend{.backend = std::move(backend), .demo = std::move(demo), .afterFirstFrame = [guard] {
                       if (guard) guard->ensureHistory();
                     }};
}
