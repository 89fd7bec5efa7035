/*
 * Keeps one key per write identity in an in-memory map: repeats get the held key until settle()
 * erases it, and the next attempt draws a new one.
 */
#include "core/idempotency_keys.h"

#include <QUuid>

QString IdempotencyKeys::keyFor(const QString& identity) {
  const auto found = m_keys.find(identity);
  if (found != m_keys.end()) return found->second;
  return m_keys.emplace(identity, newKey()).first->second;
}

void IdempotencyKeys::settle(const QString& identity) {
  m_keys.erase(identity);
}

QString IdempotencyKeys::newKey() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}
