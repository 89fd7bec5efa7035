#pragma once

#include <exception>
#include <map>

#include <QString>

// The keys of a screen's retryable writes, by the write's identity text. A key stays while the
// outcome of its write is uncertain, so a repeat of the same write carries the same key.
class IdempotencyKeys final {
 public:
  // The key held for this write, or a new one that is then held.
  QString keyFor(const QString& identity);
  // Forgets the write's key: the next attempt is a new request.
  void settle(const QString& identity);
  // Settles the write's key once its outcome is known: after success (no failure) or a refusal.
  // It is kept after UNAVAILABLE, DEADLINE_EXCEEDED or a failure that is not the service's
  // answer, since the service may have done the write and a repeat must be the same request.
  void settleAfter(const QString& identity, const std::exception_ptr& failure);
  bool holds(const QString& identity) const { return m_keys.contains(identity); }

  // A random UUID version 4 in canonical form (36 characters, lower case).
  static QString newKey();

 private:
  std::map<QString, QString> m_keys;
};
