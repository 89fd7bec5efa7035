#include "update/seq_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "update/manifest_values.h"
#include "update/write_error.h"

namespace {

// Holds an advisory lock on a file until it goes out of scope; closing the descriptor releases it.
class FileLock final {
 public:
  FileLock(const QString& path, const std::function<void()>& onBusy)
      : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (m_fd < 0) fail(path);
    int result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    if (result != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
      if (onBusy) onBusy();
      do {
        result = ::flock(m_fd, LOCK_EX);
      } while (result != 0 && errno == EINTR);
    }
    if (result != 0) {
      ::close(m_fd);
      fail(path);
    }
  }
  ~FileLock() { ::close(m_fd); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  [[noreturn]] static void fail(const QString& path) {
    throw std::runtime_error("cannot lock " + path.toStdString() + ": " + std::strerror(errno));
  }

  int m_fd;
};

}  // namespace

QString SeqStore::path() const {
  return m_updateDir + QStringLiteral("/seq.json");
}

qint64 SeqStore::highest() const {
  QFile file(path());
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray content = file.readAll();
  // The parser stops at a NUL as if the text ended there.
  if (content.contains('\0')) return 0;
  const auto document = nlohmann::ordered_json::parse(content.toStdString(), nullptr, false);
  if (!document.is_object()) return 0;
  const auto seq = document.find("seq");
  if (seq == document.end() || !ManifestValues::isInteger(*seq)) return 0;
  return ManifestValues::toInteger(*seq);
}

void SeqStore::accept(qint64 n) const {
  if (n <= highest()) return;
  if (!QDir().mkpath(m_updateDir))
    throw std::runtime_error("cannot create the update folder " + m_updateDir.toStdString());
  // Another process may be accepting too: the lock spans reading, comparing and writing, so the
  // stored number only ever grows.
  const FileLock lock(path() + QStringLiteral(".lock"), m_hooks.lockBusy);
  if (n <= highest()) return;
  if (m_hooks.beforeWrite) m_hooks.beforeWrite();
  // A unique temporary name, synced, then renamed over the old file in one step: a crash leaves
  // either number, never half of one.
  QSaveFile file(path());
  const QByteArray content = QByteArray::fromStdString(nlohmann::ordered_json{{"seq", n}}.dump());
  // commit() alone misses a failure of the flush inside it; flush() reports it.
  errno = 0;
  const bool written =
      file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
  const int systemError = written ? 0 : errno;
  if (!written || !file.commit())
    throw std::runtime_error("cannot write " + path().toStdString() + ": " +
                             writeErrorText(file, systemError).toStdString());
}
