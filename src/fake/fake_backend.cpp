/*
 * Ties the demo together: it owns the three API objects, supplies their request meta, and works
 * out who is calling. bearer() gets a token from the session, and authenticate() has the store
 * resolve it to an actor. Coroutines that use the backend after a wait keep a QPointer to it and
 * throw closed() if it was destroyed.
 */
#include "fake/fake_backend.h"

#include <QCoro/QCoroTimer>
#include <QRandomGenerator>

#include "core/session.h"
#include "fake/fake_activation_api.h"
#include "fake/fake_assurance_api.h"
#include "fake/fake_auth_api.h"
#include "fake/fake_request_meta.h"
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
  // Runs on every access, before the API is handed out; auth() does without it.
  m_store->ensureHistory();
  return m_activation.get();
}
AssuranceApi* FakeBackend::assurance() {
  m_store->ensureHistory();
  return m_assurance.get();
}
AuthApi* FakeBackend::auth() {
  return m_auth.get();
}

varnet::activation::v1::RequestMeta FakeBackend::readMeta() const {
  // Signed out, the meta gets an empty operator id instead of an error; the refusal comes from
  // bearer().
  return FakeRequestMeta::read(signedIn() ? m_session->state()->operatorId : QString());
}

varnet::activation::v1::RequestMeta FakeBackend::writeMeta(const QString& idempotencyKey) const {
  return FakeRequestMeta::write(signedIn() ? m_session->state()->operatorId : QString(), idempotencyKey);
}

bool FakeBackend::signedIn() const {
  return m_session && m_session->isSignedIn();
}

ApiException FakeBackend::closed() {
  // Uses no member, because it is thrown after the backend is gone.
  return ApiException(ApiException::kCancelled, QStringLiteral("the demo backend was closed"));
}

QCoro::Task<QString> FakeBackend::bearer(bool forceRefresh) {
  if (!signedIn()) throw ApiException(ApiException::kUnauthenticated, QStringLiteral("missing bearer token"));
  // Copied to a local, and no member is used after the wait, so the backend may be destroyed
  // meanwhile.
  Session* session = m_session;
  // As with the live channel, a token that cannot be supplied ends the call as unavailable.
  try {
    co_return co_await session->accessToken(forceRefresh);
  } catch (const ApiException& error) {
    // Even an UNAUTHENTICATED from a refused refresh leaves here as UNAVAILABLE; only a caller who
    // was signed out from the start gets UNAUTHENTICATED.
    throw ApiException(ApiException::kUnavailable, QStringLiteral("Error making call: ") + error.toString());
  } catch (const std::exception& error) {
    throw ApiException(ApiException::kUnavailable,
                       QStringLiteral("Error making call: ") + QString::fromUtf8(error.what()));
  }
}

FakeActor FakeBackend::authenticate(const QString& accessToken) const {
  const FakeTokens::Lookup lookup = m_store->lookupToken(accessToken);
  switch (lookup.status) {
    case FakeTokens::Status::Valid:
      return lookup.actor;
    case FakeTokens::Status::Expired:
      throw ApiException(ApiException::kUnauthenticated, QStringLiteral("token expired"));
    case FakeTokens::Status::Unknown:
      // Leaves the switch for the throw below, which also ends the function for the compiler.
      break;
  }
  throw ApiException(ApiException::kUnauthenticated, QStringLiteral("unknown token"));
}

QCoro::Task<FakeActor> FakeBackend::watchCaller() {
  QPointer<FakeBackend> guard(this);
  const QString token = co_await bearer(false);
  if (!guard) throw closed();
  co_return authenticate(token);
}

QCoro::Task<> FakeBackend::pause() {
  QPointer<FakeBackend> guard(this);
  // With a latency of 100 ms the jitter is 0 to 50 ms, as bounded(51) excludes 51, so the wait is
  // 100 to 150 ms. At zero no jitter is added.
  std::chrono::milliseconds wait = m_latency;
  // A little jitter, so that answers do not all arrive in lockstep.
  if (wait.count() > 0)
    wait += std::chrono::milliseconds(QRandomGenerator::global()->bounded(int(wait.count() / 2) + 1));
  co_await QCoro::sleepFor(wait);
  if (!guard) throw closed();
}
