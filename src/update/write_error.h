#pragma once

#include <QFileDevice>
#include <QString>

// Why a write failed. Qt reports a short write (a full disk, a file-size limit) without a reason
// of its own; the system's error number, taken right after the write, names the cause.
inline QString writeErrorText(const QFileDevice& file, int systemError) {
  if (systemError != 0 && (file.error() == QFileDevice::NoError || file.error() == QFileDevice::WriteError ||
                           file.error() == QFileDevice::UnspecifiedError))
    return qt_error_string(systemError);
  return file.errorString();
}
