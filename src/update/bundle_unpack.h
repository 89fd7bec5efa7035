#pragma once

#include <optional>

#include <QString>

#include "update/archive_guard.h"

// Unpacks an update zip in process with libarchive, where the macOS path runs ditto. Entries are
// written under the folder with libarchive's secure extraction (no writing through a link, no
// ".."), after our own refusal of absolute names, special files and hard links; the bytes actually
// written count against a budget and the entries against a cap, so a declared size that lies stops
// the unpacking as soon as the real one crosses the budget. Blocking: run it on a worker thread.
class BundleUnpack final {
 public:
  static constexpr qint64 kMaxEntries = ArchiveGuard::kMaxEntries;

  struct Limits {
    qint64 bytes = 0;
    qint64 entries = kMaxEntries;
  };

  // Why the archive could not be unpacked into the (existing) folder, as a short reason, or none.
  // What was written before a failure stays; the caller clears the folder.
  static std::optional<QString> unpack(const QString& archive, const QString& folder, const Limits& limits);
  // Reads every entry's bytes as unpack would, writing nothing, and holds them to the same limits:
  // the check before another unpacker (ditto) that cannot be stopped half-way.
  static std::optional<QString> measure(const QString& archive, const Limits& limits);

 private:
  static std::optional<QString> run(const QString& archive, const QString* folder, const Limits& limits);
};
