/*
 * Hashes a file with SHA-256 in slices of 1 MiB, inside a coroutine that leaves the blocking work
 * to offThread.
 */
#include "update/file_digest.h"

#include <QCryptographicHash>
#include <QFile>

#include "update/off_thread.h"

namespace {

constexpr qint64 kSlice = 1024 * 1024;

std::optional<QByteArray> digestOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (QByteArray slice = file.read(kSlice); !slice.isEmpty(); slice = file.read(kSlice)) hash.addData(slice);
  // A failed read ends the loop just as the end of the file does.
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return hash.result();
}

}  // namespace

QCoro::Task<std::optional<QByteArray>> FileDigest::sha256(QString path) {
  // The closure owns the path it works on.
  auto work = [path = std::move(path)] { return digestOf(path); };
  co_return co_await offThread(work);
}
