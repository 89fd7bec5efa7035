#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

// The SHA-256 of a file as it lies on disk, read in slices with a turn of the event loop between
// them, so that hashing a large archive does not freeze the interface. None when it cannot be read.
class FileDigest final {
 public:
  static QCoro::Task<std::optional<QByteArray>> sha256(QString path);
};
