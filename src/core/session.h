#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include "core/session_state.h"

class AuthApi;
class RefreshOperation;

// Whether an operator is signed in, with the tokens and identity of that sign-in. Tokens are
// renewed by one shared refresh however many calls need one; the generation counter keeps a
// refresh that outlived its session from touching the next one.
class Session final : public QObject {
  Q_OBJECT

 public:
  using Clock = std::function<QDateTime()>;

  explicit Session(QObject* parent = nullptr);
  ~Session() override;

  AuthApi* auth() const { return m_auth; }
  void setAuth(AuthApi* auth) { m_auth = auth; }

  const std::optional<SessionState>& state() const { return m_state; }
  bool isSignedIn() const { return m_state.has_value(); }
  bool isOwner() const;
  bool canDecideProposals() const;
  int generation() const { return m_generation; }
  bool refreshInFlight() const { return m_refresh != nullptr; }
  // Why the last session ended by force; shown by the sign-in screen.
  const std::optional<QString>& message() const { return m_message; }

  void signIn(SessionState state);
  // Without a message the user asked to leave, and the service is told in the background. With a
  // message the service already refused the session, so nothing is sent.
  void signOut(std::optional<QString> message = std::nullopt);

  // The access token for the next call, refreshed first when it is about to expire (or when forced
  // after the service refused it). Throws std::logic_error when signed out, ApiException otherwise.
  QCoro::Task<QString> accessToken(bool force = false);
  // The token accessToken() gives at once, without a refresh: empty when signed out or when the
  // token is about to expire.
  std::optional<QString> freshToken() const;

  // Tests replace the wall clock.
  void setClock(Clock clock) { m_now = std::move(clock); }

  static constexpr const char* kSessionEndedMessage = "Your session ended. Sign in again.";

 signals:
  void changed();

 private:
  std::shared_ptr<RefreshOperation> startRefresh();

  AuthApi* m_auth = nullptr;
  std::optional<SessionState> m_state;
  std::shared_ptr<RefreshOperation> m_refresh;
  int m_generation = 0;
  std::optional<QString> m_message;
  Clock m_now;
};
