#include "main/make_backend.h"

#include "fake/fake_backend.h"

std::unique_ptr<Backend> makeBackend(Session* session, const QByteArray& /*certificateAuthority*/) {
  return std::make_unique<FakeBackend>(FakeBackend::Options{.session = session});
}
