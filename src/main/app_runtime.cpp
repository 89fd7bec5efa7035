#include "main/app_runtime.h"

#include "api/backend.h"
#include "core/build_config.h"
#include "core/session.h"
#include "fake/fake_backend.h"
#include "grpc/grpc_backend.h"
#include "update/app_identity.h"
#include "update/updater.h"

AppRuntime::AppRuntime(QObject* parent) : QObject(parent) {}

AppRuntime::~AppRuntime() = default;

void AppRuntime::installUpdater() {
  Updater::install(AppIdentity::program());
}

Session* AppRuntime::createSession() {
  m_session = std::make_unique<Session>();
  return m_session.get();
}

Backend* AppRuntime::createBackend(const QByteArray& certificateAuthority) {
  if constexpr (buildconfig::kUseFakeBackend) {
    m_backend = std::make_unique<FakeBackend>(FakeBackend::Options{.session = m_session.get()});
  } else {
    m_backend = std::make_unique<GrpcBackend>(m_session.get(), certificateAuthority);
  }
  return m_backend.get();
}
