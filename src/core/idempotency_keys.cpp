/*
 * Holds one random key per write identity: keyFor returns the held key or stores a new one, and
 * settling erases it.
 */
#include "core/idempotency_keys.h"

#include <QUuid>

#include "core/api_exception.h"

QString IdempotencyKeys::keyFor(const QString& identity) {
  const auto found = m_keys.find(identity);
  if (found != m_keys.end()) return found->second;
  return m_keys.emplace(identity, newKey()).first->second;
}

void IdempotencyKeys::settle(const QString& identity) {
  m_keys.erase(identity);
}

void IdempotencyKeys::settleAfter(const QString& identity, const std::exception_ptr& failure) {
  if (!failure) return settle(identity);
  // Rethrowing reveals the type behind the pointer. Anything but an ApiException ends in the empty
  // handler, which leaves the key held.
  try {
    std::rethrow_exception(failure);
  } catch (const ApiException& error) {
    if (error.code() != ApiException::kUnavailable && error.code() != ApiException::kDeadlineExceeded)
      settle(identity);
  } catch (...) {
  }
}

QString IdempotencyKeys::newKey() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}
