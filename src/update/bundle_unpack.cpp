/*
 * Pumps the entries of a zip from a libarchive reader to a libarchive disk writer, checking name,
 * type and running totals on the way. Unpacking and measuring share one loop; a null folder turns
 * off the writer's calls and leaves the checks in force. The first problem ends the run with a
 * reason, and the owning pointers release both handles on each way out.
 */
#include "update/bundle_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include <QFileInfo>
#include <QStringList>

namespace {

using Reader = std::unique_ptr<struct archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<struct archive, decltype(&archive_write_free)>;

// Joins libarchive's text with the system's for a positive errno, unless it is already in there:
// "Write failed" with ENOSPC becomes "Write failed: No space left on device".
QString errorOf(struct archive* archive) {
  const char* text = archive_error_string(archive);
  QString reason = text && *text ? QString::fromUtf8(text).trimmed() : QString();
  const int number = archive_errno(archive);
  if (number > 0) {
    const QString system = QString::fromLocal8Bit(std::strerror(number));
    if (!reason.contains(system)) reason = reason.isEmpty() ? system : reason + QStringLiteral(": ") + system;
  }
  return reason.isEmpty() ? QStringLiteral("unknown error") : reason;
}

// Backslashes count as separators here, so "x\..\y" splits into x, .. and y and is refused. Two
// dots inside a longer part, as in "x..y", pass.
bool outside(const QString& name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0))) return true;
  const QStringList parts =
      QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
  return parts.contains(QStringLiteral(".."));
}

}  // namespace

std::optional<QString> BundleUnpack::unpack(const QString& archive, const QString& folder,
                                            const Limits& limits) {
  return run(archive, &folder, limits);
}

std::optional<QString> BundleUnpack::measure(const QString& archive, const Limits& limits) {
  return run(archive, nullptr, limits);
}

std::optional<QString> BundleUnpack::run(const QString& archive, const QString* folder,
                                         const Limits& limits) {
  // libarchive refuses to write through any link on the way, the folder's own path included, so the
  // folder is named by its real path.
  const QString root = folder ? QFileInfo(*folder).canonicalFilePath() : QString();
  // canonicalFilePath() is empty for a path that does not exist.
  if (folder && root.isEmpty()) return QStringLiteral("the staging folder is missing");
  Reader reader(archive_read_new(), &archive_read_free);
  // When only measuring, the writer stays unused.
  Writer writer(archive_write_disk_new(), &archive_write_free);
  if (!reader || !writer) return QStringLiteral("out of memory");
  // The seekable reader goes by the central directory, as the checks before unpacking do.
  archive_read_support_format_zip_seekable(reader.get());
  // ARCHIVE_EXTRACT_PERM applies the entry's mode without the umask, so the mode set further down
  // is what lands on disk.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_NO_OVERWRITE);
  if (archive_read_open_filename(reader.get(), archive.toLocal8Bit().constData(), 64 * 1024) != ARCHIVE_OK)
    return QStringLiteral("the archive cannot be read (%1)").arg(errorOf(reader.get()));

  qint64 entries = 0;
  qint64 written = 0;
  for (;;) {
    struct archive_entry* entry = nullptr;
    const int next = archive_read_next_header(reader.get(), &entry);
    if (next == ARCHIVE_EOF) break;
    // libarchive's codes fall as trouble grows (OK 0, WARN -20, FAILED -25, FATAL -30), so a
    // header that merely warns is still used.
    if (next < ARCHIVE_WARN)
      return QStringLiteral("the archive cannot be read (%1)").arg(errorOf(reader.get()));
    if (++entries > limits.entries)
      return QStringLiteral("the archive has more than %1 entries").arg(limits.entries);
    // The UTF-8 name is null when libarchive cannot convert it; the raw name is then read in the
    // local encoding.
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const QString name =
        utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry));
    if (outside(name)) return QStringLiteral("the archive has an entry outside its folder (%1)").arg(name);
    // A hard link is a field of its own, which the file type below does not show.
    if (archive_entry_hardlink(entry)) return QStringLiteral("the archive has a hard link (%1)").arg(name);
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
      return QStringLiteral("the archive has a special file (%1)").arg(name);
    // Modes are kept but for set-id and sticky bits; the owner may always read and write.
    const auto perm = archive_entry_perm(entry);
    // Group and other lose their write bit as well: 04777 becomes 0755. A read-only file of 0444
    // becomes 0644, and a folder of 0555 becomes 0755, so that files can still be created in it.
    archive_entry_set_perm(entry, (perm & 0755) | (type == AE_IFDIR ? 0700 : 0600));
    archive_entry_set_pathname_utf8(entry, (root + QLatin1Char('/') + name).toUtf8().constData());
    if (folder && archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
      return QStringLiteral("%1 could not be written (%2)").arg(name, errorOf(writer.get()));
    if (type == AE_IFREG) {
      // Measuring reads the data too, since the real size and the checksum come out only by
      // decompressing.
      for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
        if (read == ARCHIVE_EOF) break;
        // A bad checksum is only a warning to libarchive; here it is a damaged archive.
        if (read != ARCHIVE_OK)
          return QStringLiteral("the archive cannot be read (%1: %2)").arg(name, errorOf(reader.get()));
        // The total runs across all entries and is tested before the block is written. With a
        // budget of 100, two files of 60 bytes stop in the second, at 120.
        written += static_cast<qint64>(size);
        if (written > limits.bytes)
          return QStringLiteral("the archive unpacks to more than %1 bytes").arg(limits.bytes);
        // A write the disk refuses (a full disk) is only a warning to libarchive; here it fails.
        if (folder && archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
          return QStringLiteral("%1 could not be written (%2)").arg(name, errorOf(writer.get()));
      }
    }
    if (folder && archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
      return QStringLiteral("%1 could not be written (%2)").arg(name, errorOf(writer.get()));
  }
  // libarchive puts off some folder modes and times until the close, so the tree is not finished
  // before this succeeds.
  if (folder && archive_write_close(writer.get()) < ARCHIVE_WARN)
    return QStringLiteral("the unpacked files could not be finished (%1)").arg(errorOf(writer.get()));
  return std::nullopt;
}
