#pragma once

#include <optional>

#include <QString>

class QIODevice;

// An update archive is outside input: before it is unpacked, and again after, nothing in it may
// reach outside the staging folder, whether by an absolute name, by "..", or through a link.
class ArchiveGuard final {
 public:
  // On top of four times the archive's size, what the declared sizes of its entries may add up to.
  static constexpr qint64 kUnpackedAllowance = 64 * 1024 * 1024;

  // What an archive of this many bytes may unpack to.
  static qint64 unpackedCap(qint64 archiveSize) { return 4 * archiveSize + kUnpackedAllowance; }

  // Reads the zip's central directory and yields why it must not be unpacked, as a short reason
  // ("the archive names Orvel.app/x twice"), or none. Names are compared as a case-insensitive
  // file system sees them: "." components dropped, case folded, composed.
  static std::optional<QString> refusal(QIODevice& archive);
  static std::optional<QString> refusal(const QString& zipPath);
  // Walks an unpacked folder without following links. The first link whose target resolves
  // outside the folder, or none.
  static std::optional<QString> escapingLink(const QString& folder);
};
