#pragma once

#include <atomic>

#include <QObject>

// How many bytes a consumer on another thread still holds, against a fixed limit. The UI thread
// takes bytes as it hands them on; the consumer's thread gives them back once they are done with.
// A reader that found no room calls wait(); the next give() then posts one roomMade() to the
// budget's own thread, a queued call, so the reader resumes there and never on the consumer's
// thread.
class ByteBudget final : public QObject {
  Q_OBJECT

 public:
  explicit ByteBudget(qint64 limit);

  qint64 limit() const { return m_limit; }
  qint64 held() const { return m_held.load(); }
  // How many more bytes may be handed on now; 0 when the consumer holds the limit or more.
  qint64 room() const;

  void take(qint64 bytes);
  // From any thread.
  void give(qint64 bytes);
  // Asks for one roomMade() at the next give(), or at once when there is room already.
  void wait();

 signals:
  void roomMade();

 private:
  void notify();

  const qint64 m_limit;
  std::atomic<qint64> m_held{0};
  std::atomic<bool> m_waiting{false};
};
