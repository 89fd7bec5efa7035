#pragma once

#include <functional>

#include <QString>

// The highest manifest sequence number accepted so far, kept in "seq.json" so that an older
// manifest cannot roll the program back, not even after a restart. accept() may wait for another
// process's lock: call it off the UI thread.
class SeqStore final {
 public:
  // Where accept() stands, for tests that stop it there; the program sets none.
  struct Hooks {
    // Another process holds the lock; accept() waits for it next.
    std::function<void()> lockBusy;
    // Under the lock, between reading the stored number and writing the new one.
    std::function<void()> beforeWrite;
  };

  explicit SeqStore(QString updateDir, Hooks hooks = {})
      : m_updateDir(std::move(updateDir)), m_hooks(std::move(hooks)) {}

  // 0 when nothing readable is stored; never fails.
  qint64 highest() const;
  // Stores n when it is higher, holding "seq.json.lock" meanwhile so that two processes accepting
  // at once keep the higher number; file-system failures throw std::runtime_error.
  void accept(qint64 n) const;

 private:
  QString path() const;

  QString m_updateDir;
  Hooks m_hooks;
};
