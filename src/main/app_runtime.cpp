/*
 * Makes the session, then a backend that works on it, and keeps both together with the demo panel
 * and the postponed start work.
 */
#include "main/app_runtime.h"

#include <utility>

#include "api/backend.h"
#include "core/session.h"
#include "main/make_backend.h"
#include "ui/frame/demo_panel.h"
#include "update/app_identity.h"
#include "update/updater.h"

AppRuntime::AppRuntime(QObject* parent) : QObject(parent) {}

AppRuntime::~AppRuntime() = default;

Updater* AppRuntime::installUpdater() {
  return Updater::install(AppIdentity::program());
}

Session* AppRuntime::createSession() {
  m_session = std::make_unique<Session>();
  return m_session.get();
}

// createSession must have run before, since the session is dereferenced here.
Backend* AppRuntime::createBackend(const QByteArray& certificateAuthority) {
  MadeBackend made = makeBackend(m_session.get(), certificateAuthority);
  m_backend = std::move(made.backend);
  m_demoPanel = std::move(made.demo);
  m_afterFirstFrame = std::move(made.afterFirstFrame);
  m_session->setAuth(m_backend->auth());
  return m_backend.get();
}

void AppRuntime::finishBackendStart() {
  // The member is emptied before the work runs, so a second call finds nothing.
  if (auto work = std::exchange(m_afterFirstFrame, {})) work();
}
