/*
 * Feeds a file to SHA-256 one mebibyte at a time, in a coroutine whose zero-length sleeps hand
 * control back between slices.
 */
#include "update/file_digest.h"

#include <chrono>

#include <QCryptographicHash>
#include <QFile>

#include <qcoro/qcorotimer.h>

namespace {

constexpr qint64 kSlice = 1024 * 1024;

}  // namespace

QCoro::Task<std::optional<QByteArray>> FileDigest::sha256(QString path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (QByteArray slice = file.read(kSlice); !slice.isEmpty(); slice = file.read(kSlice)) {
    hash.addData(slice);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  }
  // read() comes back empty on an error as well as at the end.
  if (file.error() != QFileDevice::NoError) co_return std::nullopt;
  co_return hash.result();
}
