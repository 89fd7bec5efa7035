/*
 * Keeps the signed-in state and hands out access tokens, renewing them through one refresh that
 * concurrent callers share. Each sign-in and sign-out raises m_generation and drops m_refresh, so
 * work begun for an earlier session can tell that it is out of date. accessToken() therefore
 * compares generations after waiting, before it touches the state.
 */
#include "core/session.h"

#include <stdexcept>

#include <QCoro/QCoroSignal>
#include <QPointer>

#include "core/api_exception.h"
#include "core/auth_api.h"
#include "core/refresh_operation.h"
#include "core/roles.h"

namespace {

QCoro::Task<> logoutQuietly(AuthApi* auth, SessionState state) {
  try {
    co_await auth->logout(std::move(state));
  } catch (...) {
    // The session is already gone locally; a failed logout changes nothing for the user.
  }
}

// Holds the operation by shared_ptr, so it survives the session dropping m_refresh midway. A
// failure is stored in the operation for its waiters instead of being thrown.
QCoro::Task<> runRefresh(AuthApi* auth, SessionState state, std::shared_ptr<RefreshOperation> operation) {
  try {
    operation->succeed(co_await auth->refresh(std::move(state)));
  } catch (...) {
    operation->fail(std::current_exception());
  }
}

}  // namespace

Session::Session(QObject* parent) : QObject(parent), m_now([] { return QDateTime::currentDateTimeUtc(); }) {}

Session::~Session() = default;

bool Session::isOwner() const {
  return Roles::isOwner(m_state ? m_state->role : QString());
}

bool Session::canDecideProposals() const {
  return Roles::canDecideProposals(m_state ? m_state->role : QString());
}

void Session::signIn(SessionState state) {
  ++m_generation;
  m_refresh.reset();
  m_message.reset();
  m_state = std::move(state);
  emit changed();
}

void Session::signOut(std::optional<QString> message) {
  if (!m_state) return;
  SessionState old = std::move(*m_state);
  ++m_generation;
  m_refresh.reset();
  m_state.reset();
  // No message means the user asked to leave, and only then is the service told to log out.
  const bool userAsked = !message.has_value();
  m_message = std::move(message);
  emit changed();
  if (userAsked && m_auth) logoutQuietly(m_auth, std::move(old));
}

std::shared_ptr<RefreshOperation> Session::startRefresh() {
  auto operation = std::make_shared<RefreshOperation>(m_generation);
  m_refresh = operation;
  QPointer guard(this);
  // Connected before the refresh starts, since a QCoro task runs at once and may finish before
  // runRefresh returns. The capture is weak because a shared_ptr inside the operation's own
  // connection would keep it alive.
  QObject::connect(operation.get(), &RefreshOperation::finished, this,
                   [this, guard, weak = std::weak_ptr(operation)] {
                     if (!guard) return;
                     // Only the session that asked may forget the refresh; a newer one has its own.
                     if (auto op = weak.lock(); op && op->generation() == m_generation && m_refresh == op)
                       m_refresh.reset();
                   });
  runRefresh(m_auth, *m_state, operation);
  return operation;
}

std::optional<QString> Session::freshToken() const {
  if (!m_state || m_state->isExpiringSoon(m_now())) return std::nullopt;
  return m_state->accessToken;
}

QCoro::Task<QString> Session::accessToken(bool force) {
  if (!m_state) throw std::logic_error("not signed in");
  // co_return moves from a non-const lvalue in this QCoro version, so hand it copies only.
  if (!force) {
    if (std::optional<QString> fresh = freshToken()) co_return QString(*fresh);
  }
  // Without a sign-in service nothing can be renewed, so the held token is returned even if it is
  // expiring or force is set.
  if (!m_auth) co_return QString(m_state->accessToken);

  const int generation = m_generation;
  std::shared_ptr<RefreshOperation> operation = m_refresh ? m_refresh : startRefresh();
  // A signal that has already fired would never resume the wait, so a finished operation skips it.
  if (!operation->isFinished()) {
    QPointer guard(this);
    co_await qCoro(operation.get(), &RefreshOperation::finished);
    if (!guard) throw ApiException(ApiException::kUnauthenticated, QStringLiteral("signed out"));
  }

  if (operation->error()) {
    try {
      std::rethrow_exception(operation->error());
    } catch (const ApiException& error) {
      // With several callers waiting on one refused refresh, the first signs out and raises the
      // generation; the others then only rethrow. Other errors leave the session signed in.
      if (error.code() == ApiException::kUnauthenticated && generation == m_generation) {
        signOut(QString::fromLatin1(kSessionEndedMessage));
      }
      throw;
    }
  }
  // If the refresh began in generation 3 and the user signed out and in again, m_generation is 5,
  // and the old result must not replace the new session's state.
  if (generation != m_generation || !m_state) {
    throw ApiException(ApiException::kUnauthenticated, QStringLiteral("signed out"));
  }
  m_state = *operation->result();
  emit changed();
  co_return QString(m_state->accessToken);
}
