/*
 * Issues, looks up, exchanges and ends pairs of demo tokens held in two in-memory hashes. Each
 * grant names its partner in the other hash, so starting from either token both can be dropped.
 * The caller passes in the time, and expiry is judged only when a token is presented.
 */
#include "fake/fake_tokens.h"

#include <QRandomGenerator>

namespace {

QString randomToken(const char* prefix) {
  QByteArray bytes(24, Qt::Uninitialized);
  // The 24 bytes are filled as 6 words of 4 bytes, so the size must stay a multiple of 4 or the
  // tail remains uninitialized. Base64 turns them into 32 characters.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
  return QLatin1String(prefix) +
         QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

FakeTokens::Issued FakeTokens::issue(const FakeActor& actor, const QDateTime& now) {
  Issued issued{.accessToken = randomToken("fake-at."),
                .refreshToken = randomToken("fake-rt."),
                .expiresAt = now.addSecs(kAccessLifetimeSeconds)};
  m_access.insert(issued.accessToken,
                  Grant{.actor = actor, .expiresAt = issued.expiresAt, .partner = issued.refreshToken});
  m_refresh.insert(issued.refreshToken, Grant{.actor = actor,
                                              .expiresAt = now.addSecs(kRefreshLifetimeSeconds),
                                              .partner = issued.accessToken});
  return issued;
}

std::optional<std::pair<FakeTokens::Issued, FakeActor>> FakeTokens::refresh(const QString& refreshToken,
                                                                            const QDateTime& now) {
  const auto it = m_refresh.constFind(refreshToken);
  if (it == m_refresh.constEnd()) return std::nullopt;
  const Grant grant = *it;
  // Erasing before the expiry check spends the token even when it turns out to be expired; the
  // grant was copied because erasing invalidates the iterator.
  m_refresh.erase(it);
  if (grant.expiresAt <= now) return std::nullopt;
  m_access.remove(grant.partner);
  return std::make_pair(issue(grant.actor, now), grant.actor);
}

FakeTokens::Lookup FakeTokens::lookup(const QString& accessToken, const QDateTime& now) const {
  const auto it = m_access.constFind(accessToken);
  if (it == m_access.constEnd()) return {};
  if (it->expiresAt <= now) return Lookup{.status = Status::Expired, .actor = it->actor};
  return Lookup{.status = Status::Valid, .actor = it->actor};
}

void FakeTokens::revoke(const QString& accessToken) {
  const auto it = m_access.constFind(accessToken);
  if (it == m_access.constEnd()) return;
  m_refresh.remove(it->partner);
  m_access.erase(it);
}
