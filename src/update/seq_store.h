#pragma once

#include <QString>

// The highest manifest sequence number accepted so far, kept in "seq.json" so that an older
// manifest cannot roll the program back, not even after a restart.
class SeqStore final {
 public:
  explicit SeqStore(QString updateDir) : m_updateDir(std::move(updateDir)) {}

  // 0 when nothing readable is stored; never fails.
  qint64 highest() const;
  // Stores n when it is higher, holding "seq.json.lock" meanwhile so that two processes accepting
  // at once keep the higher number; file-system failures throw std::runtime_error.
  void accept(qint64 n) const;

 private:
  QString path() const;

  QString m_updateDir;
};
