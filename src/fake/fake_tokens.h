#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QString>

#include "fake/fake_actor.h"

// Bearer tokens of the demo sign-in: an access token lives 15 minutes, a refresh token 12 hours
// and is good for one refresh (refreshing replaces both).
class FakeTokens final {
 public:
  static constexpr qint64 kAccessLifetimeSeconds = 15 * 60;
  static constexpr qint64 kRefreshLifetimeSeconds = 12 * 60 * 60;

  enum class Status { Valid, Unknown, Expired };

  struct Lookup {
    Status status = Status::Unknown;
    FakeActor actor;
  };

  struct Issued {
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;
  };

  Issued issue(const FakeActor& actor, const QDateTime& now);
  // Empty when the refresh token is unknown, already used or expired.
  std::optional<std::pair<Issued, FakeActor>> refresh(const QString& refreshToken, const QDateTime& now);
  Lookup lookup(const QString& accessToken, const QDateTime& now) const;
  // Ends the access token and the refresh token issued with it.
  void revoke(const QString& accessToken);

 private:
  struct Grant {
    FakeActor actor;
    QDateTime expiresAt;
    QString partner;  // the other token of the same issue
  };

  QHash<QString, Grant> m_access;
  QHash<QString, Grant> m_refresh;
};
