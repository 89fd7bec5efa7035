#pragma once

#include <QDateTime>
#include <QString>

// One signed-in session as the sign-in service answered it. Immutable once built: a refresh
// replaces the whole state.
struct SessionState {
  QString accessToken;
  QString refreshToken;
  QDateTime expiresAt;
  QString operatorId;
  QString operatorName;
  QString subject;
  QString role;

  // A token is renewed once fewer than 30 seconds of its life remain (strictly: at exactly 30 s
  // left it is still used as it is).
  bool isExpiringSoon(const QDateTime& now) const { return now.addSecs(30) > expiresAt; }
};
