#pragma once

#include <optional>

#include <QString>

// An update archive is outside input: before it is unpacked, and again after, nothing in it may
// reach outside the staging folder, whether by an absolute name, by "..", or through a link.
class ArchiveGuard final {
 public:
  // Reads the zip's central directory. The offending entry's name, "" for an unreadable
  // archive, or none when every entry stays inside.
  static std::optional<QString> refusedEntry(const QString& zipPath);
  // Walks an unpacked folder without following links. The first link whose target resolves
  // outside the folder, or none.
  static std::optional<QString> escapingLink(const QString& folder);
};
