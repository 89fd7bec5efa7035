#include "main/make_backend.h"

#include "fake/fake_backend.h"
#include "ui/demo/fake_demo_panel.h"

MadeBackend makeBackend(Session* session, const QByteArray& /*certificateAuthority*/) {
  auto backend = std::make_unique<FakeBackend>(FakeBackend::Options{.session = session});
  auto demo = std::make_unique<FakeDemoPanel>(backend.get());
  return MadeBackend{.backend = std::move(backend), .demo = std::move(demo)};
}
