#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

// The SHA-256 of a file as it lies on disk, read and hashed on a pool thread (`offThread`), so
// that hashing a large archive neither freezes the interface nor waits on its turns. None when it
// cannot be read.
class FileDigest final {
 public:
  static QCoro::Task<std::optional<QByteArray>> sha256(QString path);
};
