/*
 * Judges a zip by its central directory alone, before any of its data is unpacked, and an unpacked
 * folder by the links found on disk. For a zip, refusal() has readDirectory() turn the directory
 * into entries, then tests them in order and stops at the first reason to refuse. For a folder,
 * escapingLink() hands each link to staysInside(), which asks back through a callback whether a
 * path it reaches is itself a link. Both answer none when nothing is wrong, and input that cannot
 * be read is refused rather than passed.
 */
#include "update/archive_guard.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <limits>
#include <system_error>

#include <QFile>
#include <QIODevice>
#include <QSet>
#include <QStringList>

namespace {

constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kZip64Locator = 0x07064b50;
constexpr quint32 kZip64End = 0x06064b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr quint16 kZip64Extra = 0x0001;
constexpr quint32 kFileTypeMask = 0170000;
constexpr quint32 kRegularMode = 0100000;
constexpr quint32 kFolderMode = 0040000;
constexpr quint32 kSymlinkMode = 0120000;

// Reads width bytes as a little-endian number: 50 4b gives 0x4b50. The caller must have checked
// that they lie inside the array. The cast to unsigned char keeps a byte of 0x80 or more from
// being sign-extended over the bytes already gathered.
quint64 little(const QByteArray& bytes, qsizetype at, int width) {
  quint64 value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

struct Entry {
  QString name;
  quint32 type = 0;  // the Unix file type bits; 0 when the archiver recorded none
  quint64 size = 0;  // declared unpacked size
};

// The real unpacked size of an entry whose 32-bit field is saturated sits in its zip64 extra field.
quint64 declaredSize(const QByteArray& extra, quint64 size32) {
  if (size32 != 0xffffffff) return size32;
  // Each extra field is a two-byte id, a two-byte length and then its data. A field that claims
  // more than is left ends the walk, and the saturated 32-bit value is returned.
  for (qsizetype at = 0; at + 4 <= extra.size();) {
    const auto id = static_cast<quint16>(little(extra, at, 2));
    const auto length = static_cast<qsizetype>(little(extra, at + 2, 2));
    if (at + 4 + length > extra.size()) break;
    if (id == kZip64Extra && length >= 8) return little(extra, at + 4, 8);
    at += 4 + length;
  }
  return size32;
}

// Yields every entry or none: one malformed record discards the whole list, so no check ever runs
// on part of a directory.
std::optional<QList<Entry>> readDirectory(QIODevice& file) {
  const qint64 size = file.size();
  // The end record is 22 bytes plus a comment of at most 65535, so it must start within this tail.
  // A shorter file is read whole.
  const qint64 tailSize = std::min<qint64>(size, 22 + 65535);
  if (tailSize < 22 || !file.seek(size - tailSize)) return std::nullopt;
  const QByteArray tail = file.read(tailSize);
  if (tail.size() != tailSize) return std::nullopt;
  qsizetype end = -1;
  // Searches backwards from the last place a whole record fits, so the match nearest the end of
  // the file wins.
  for (qsizetype at = tail.size() - 22; at >= 0; --at) {
    if (little(tail, at, 4) == kEndOfDirectory) {
      end = at;
      break;
    }
  }
  if (end < 0) return std::nullopt;
  quint64 count = little(tail, end + 10, 2);
  quint64 directorySize = little(tail, end + 12, 4);
  quint64 directoryOffset = little(tail, end + 16, 4);
  // One saturated field is enough to take all three values from the zip64 record instead.
  if (count == 0xffff || directorySize == 0xffffffff || directoryOffset == 0xffffffff) {
    // The 20-byte locator sits right before the end record; size - tailSize turns the tail index
    // into a file offset. In a file of 100000 bytes with no comment, 34443 + 65535 - 20 gives
    // 99958.
    const qint64 locatorAt = size - tailSize + end - 20;
    if (locatorAt < 0 || !file.seek(locatorAt)) return std::nullopt;
    const QByteArray locator = file.read(20);
    if (locator.size() != 20 || little(locator, 0, 4) != kZip64Locator) return std::nullopt;
    const quint64 recordAt = little(locator, 8, 8);
    // The range is checked before the cast, since a huge unsigned offset would turn negative as
    // qint64.
    if (recordAt > static_cast<quint64>(size) || !file.seek(static_cast<qint64>(recordAt)))
      return std::nullopt;
    const QByteArray record = file.read(56);
    if (record.size() != 56 || little(record, 0, 4) != kZip64End) return std::nullopt;
    count = little(record, 32, 8);
    directorySize = little(record, 40, 8);
    directoryOffset = little(record, 48, 8);
  }
  // The offset is tested first so that the subtraction after it cannot wrap; adding offset and
  // size instead could overflow and pass.
  if (directoryOffset > static_cast<quint64>(size) ||
      directorySize > static_cast<quint64>(size) - directoryOffset ||
      !file.seek(static_cast<qint64>(directoryOffset)))
    return std::nullopt;
  const QByteArray directory = file.read(static_cast<qint64>(directorySize));
  if (directory.size() != static_cast<qsizetype>(directorySize)) return std::nullopt;
  QList<Entry> entries;
  qsizetype at = 0;
  // The count comes from the file and may be absurd, but each turn needs 46 more bytes of
  // directory, so the loop fails at the end of the data instead of running on.
  for (quint64 i = 0; i < count; ++i) {
    if (at + 46 > directory.size() || little(directory, at, 4) != kDirectoryEntry) return std::nullopt;
    const auto nameLength = static_cast<qsizetype>(little(directory, at + 28, 2));
    const auto extraLength = static_cast<qsizetype>(little(directory, at + 30, 2));
    const auto commentLength = static_cast<qsizetype>(little(directory, at + 32, 2));
    // The upper 16 bits hold the Unix mode, and the mask keeps its type: 0100644 becomes 0100000,
    // a regular file.
    const auto external = static_cast<quint32>(little(directory, at + 38, 4));
    if (at + 46 + nameLength + extraLength > directory.size()) return std::nullopt;
    entries.append(Entry{.name = QString::fromUtf8(directory.mid(at + 46, nameLength)),
                         .type = (external >> 16) & kFileTypeMask,
                         .size = declaredSize(directory.mid(at + 46 + nameLength, extraLength),
                                              little(directory, at + 24, 4))});
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

// Both separators count: some unpackers treat a backslash as one.
QStringList components(const QString& name) {
  QString normal = name;
  normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return normal.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The parts of a name as a case-insensitive, normalising file system tells them apart.
QStringList normalised(const QString& name) {
  QStringList parts;
  for (const QString& part : components(name)) {
    if (part != QLatin1String("."))
      parts.append(part.normalized(QString::NormalizationForm_C).toCaseFolded());
  }
  return parts;
}

// The raw name is needed as well as its parts, because splitting drops a leading separator. Any
// ".." is refused, even in "a/../b", which would stay inside. The colon test catches drive names
// such as "C:x".
bool escapes(const QString& name, const QStringList& parts) {
  return name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
         (name.size() > 1 && name.at(1) == QLatin1Char(':')) || parts.contains(QStringLiteral("..")) ||
         name.contains(QChar(0));
}

// Type 0 passes, since an archiver may record no Unix mode at all.
bool special(quint32 type) {
  return type != 0 && type != kRegularMode && type != kFolderMode && type != kSymlinkMode;
}

}  // namespace

std::optional<QString> ArchiveGuard::refusal(QIODevice& archive, Listing* listing) {
  const auto entries = readDirectory(archive);
  if (!entries) return QStringLiteral("the archive is not readable");
  if (entries->size() > kMaxEntries)
    return QStringLiteral("the archive has more than %1 entries").arg(kMaxEntries);
  const auto outside = [](const QString& name) {
    return QStringLiteral("the archive has an entry outside its folder (%1)").arg(name);
  };
  // Links are gathered in a pass of their own, so the checks below know every link wherever it
  // stands in the list.
  QSet<QString> links;
  for (const auto& entry : *entries) {
    if (entry.type == kSymlinkMode) links.insert(normalised(entry.name).join(QLatin1Char('/')));
  }
  // An archive of 10 MiB may declare up to 4 * 10 + 64 = 104 MiB.
  const quint64 cap = 4 * static_cast<quint64>(archive.size()) + kUnpackedAllowance;
  quint64 total = 0;
  QSet<QString> seen;
  for (const auto& entry : *entries) {
    const QStringList parts = normalised(entry.name);
    if (escapes(entry.name, parts)) return outside(entry.name);
    if (special(entry.type)) return QStringLiteral("the archive has a special file (%1)").arg(entry.name);
    const QString key = parts.join(QLatin1Char('/'));
    // Names such as "./" mean the root itself and may repeat. Otherwise "Docs/" and "docs" share
    // the key "docs", and the second is refused.
    if (!key.isEmpty()) {
      if (seen.contains(key)) return QStringLiteral("the archive names %1 twice").arg(entry.name);
      seen.insert(key);
    }
    // A later entry written through an earlier link would land wherever the link points.
    for (qsizetype depth = 1; depth < parts.size(); ++depth) {
      // Only the parents are looked up, so a link does not refuse itself: "a/b/c" tests "a" and
      // "a/b".
      if (links.contains(parts.mid(0, depth).join(QLatin1Char('/')))) return outside(entry.name);
    }
    // Zip bombs: the declared sizes may add up to no more than the cap.
    if (entry.size > cap - total) return QStringLiteral("the archive unpacks to more than %1 bytes").arg(cap);
    // The check above keeps total at or below cap, so cap - total never wraps.
    total += entry.size;
  }
  // Filled only on acceptance; a refusal leaves the caller's listing as it was.
  if (listing) *listing = {.entries = entries->size(), .declaredBytes = static_cast<qint64>(total)};
  return std::nullopt;
}

std::optional<QString> ArchiveGuard::refusal(const QString& zipPath, Listing* listing) {
  QFile file(zipPath);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("the archive is not readable");
  return refusal(file, listing);
}

bool ArchiveGuard::staysInside(Parts at, const std::string& target,
                               const std::function<std::optional<std::string>(const Parts&)>& linkAt) {
  // A link's text is split as the system splits it: only "/" separates.
  const auto steps = [](const std::string& text) {
    std::deque<std::string> parts;
    // Empty parts are dropped: "a//b/" gives "a" and "b".
    for (std::size_t from = 0; from <= text.size();) {
      const std::size_t to = std::min(text.find('/', from), text.size());
      if (to > from) parts.push_back(text.substr(from, to - from));
      from = to + 1;
    }
    return parts;
  };
  const auto leadsOut = [](const std::string& text) {
    return text.empty() || text.front() == '/' || text.find('\0') != std::string::npos;
  };
  if (leadsOut(target)) return false;
  // Steps still to take, in order. From folder "a", the target "b/../../x" looks harmless as text,
  // but if "a/b" links to "..", the steps become "..", "..", "..", "x", and the second one leaves
  // the root.
  std::deque<std::string> pending = steps(target);
  int links = 0;
  // "at" holds only real folders: a link met on the way is replaced by its target before the next
  // step, so ".." always leads to the folder the system would reach.
  while (!pending.empty()) {
    std::string part = std::move(pending.front());
    pending.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      if (at.empty()) return false;
      at.pop_back();
      continue;
    }
    // Added before the lookup because linkAt takes the whole path; taken off again if it proves to
    // be a link.
    at.push_back(std::move(part));
    const auto next = linkAt(at);
    if (!next) continue;
    at.pop_back();
    // The count covers the whole walk, so links that point at each other end here instead of
    // looping forever.
    if (++links > kMaxLinkSteps || leadsOut(*next)) return false;
    const auto more = steps(*next);
    // The link's own steps go ahead of the remaining ones, which continue from wherever the link
    // leads.
    pending.insert(pending.begin(), more.begin(), more.end());
  }
  return true;
}

// Yields the path of the offending link, or the folder itself when it cannot be resolved or walked
// to the end.
std::optional<QString> ArchiveGuard::escapingLink(const QString& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path root = fs::weakly_canonical(fs::path(folder.toStdString()), error);
  if (error) return folder;
  // The links as they lie on the disk now, every one of them laid out.
  const auto linkAt = [&root](const Parts& parts) -> std::optional<std::string> {
    fs::path path = root;
    for (const std::string& part : parts) path /= part;
    // Kept apart from the outer error, so a lookup that fails here does not stop the walk. A
    // missing path is no link and counts as a plain name.
    std::error_code noLink;
    if (!fs::is_symlink(fs::symlink_status(path, noLink))) return std::nullopt;
    const fs::path target = fs::read_symlink(path, noLink);
    // An unreadable link counts as one that leads out.
    if (noLink) return std::string("/");
    return target.string();
  };
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_symlink(error)) continue;
    const fs::path target = fs::read_symlink(it->path(), error);
    if (error) return QString::fromStdString(it->path().string());
    Parts at;
    // A link directly in the root has the parent ".", which must become an empty list for ".." to
    // be refused there.
    for (const auto& part : it->path().parent_path().lexically_relative(root)) {
      if (part != ".") at.push_back(part.string());
    }
    if (!staysInside(at, target.string(), linkAt)) return QString::fromStdString(it->path().string());
  }
  if (error) return folder;
  return std::nullopt;
}
