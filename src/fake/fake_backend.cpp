#include "fake/fake_backend.h"

#include <QCoro/QCoroTimer>
#include <QRandomGenerator>

#include "core/api_exception.h"
#include "core/session.h"
#include "fake/fake_activation_api.h"
#include "fake/fake_assurance_api.h"
#include "fake/fake_auth_api.h"
#include "fake/fake_store.h"

FakeBackend::FakeBackend(const Options& options, QObject* parent)
    : QObject(parent),
      m_session(options.session),
      m_store(options.store ? options.store : new FakeStore(this)),
      m_latency(options.latency),
      m_activation(std::make_unique<FakeActivationApi>(*this)),
      m_assurance(std::make_unique<FakeAssuranceApi>(*this)),
      m_auth(std::make_unique<FakeAuthApi>(*this)) {}

FakeBackend::~FakeBackend() = default;

ActivationApi* FakeBackend::activation() {
  return m_activation.get();
}
AssuranceApi* FakeBackend::assurance() {
  return m_assurance.get();
}
AuthApi* FakeBackend::auth() {
  return m_auth.get();
}

FakeActor FakeBackend::actor() const {
  if (!m_session || !m_session->state())
    throw ApiException(ApiException::kUnauthenticated, QStringLiteral("missing bearer token"));
  const SessionState& state = *m_session->state();
  return FakeActor{
      .operatorId = state.operatorId, .subject = state.subject, .role = state.role, .remoteAddr = {}};
}

QCoro::Task<> FakeBackend::pause() {
  QPointer<FakeBackend> guard(this);
  std::chrono::milliseconds wait = m_latency;
  // A little jitter, so that answers do not all arrive in lockstep.
  if (wait.count() > 0)
    wait += std::chrono::milliseconds(QRandomGenerator::global()->bounded(int(wait.count() / 2) + 1));
  co_await QCoro::sleepFor(wait);
  if (!guard) throw ApiException(ApiException::kCancelled, QStringLiteral("the demo backend was closed"));
}
