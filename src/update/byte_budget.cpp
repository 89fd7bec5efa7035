#include "update/byte_budget.h"

#include <algorithm>

#include <QMetaObject>

ByteBudget::ByteBudget(qint64 limit) : m_limit(std::max<qint64>(limit, 1)) {}

qint64 ByteBudget::room() const {
  return std::max<qint64>(m_limit - m_held.load(), 0);
}

void ByteBudget::take(qint64 bytes) {
  m_held += bytes;
}

void ByteBudget::give(qint64 bytes) {
  m_held -= bytes;
  if (room() > 0 && m_waiting.exchange(false)) notify();
}

void ByteBudget::wait() {
  m_waiting = true;
  // The consumer may have given its bytes back between the reader's look and this call.
  if (room() > 0 && m_waiting.exchange(false)) notify();
}

void ByteBudget::notify() {
  QMetaObject::invokeMethod(this, &ByteBudget::roomMade, Qt::QueuedConnection);
}
