#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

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
  // The most entries an update archive may have.
  static constexpr qint64 kMaxEntries = 100'000;
  // More links than this on the way through one link's target: refused, as the system refuses a
  // path through more than 40.
  static constexpr int kMaxLinkSteps = 40;

  // What the central directory says, for the unpacking to hold it to.
  struct Listing {
    qint64 entries = 0;
    qint64 declaredBytes = 0;  // the sum of the entries' declared sizes, at most the cap
  };

  // Reads the zip's central directory and yields why it must not be unpacked, as a short reason
  // ("the archive names Orvel.app/x twice"), or none. Names are compared as a case-insensitive
  // file system sees them: "." components dropped, case folded, composed.
  static std::optional<QString> refusal(QIODevice& archive, Listing* listing = nullptr);
  static std::optional<QString> refusal(const QString& zipPath, Listing* listing = nullptr);
  // Walks an unpacked folder without following links. The first link whose target resolves
  // outside the folder, or none. Blocking: run it on a worker thread.
  static std::optional<QString> escapingLink(const QString& folder);

  // Follows a link's target the way the file system does, one component at a time from the folder
  // holding the link ("at", components below the root), through the links that linkAt knows
  // (linkAt(components) is the target of a link there, or none). False as soon as a step leaves
  // the root: an absolute target, ".." above the root, or more than kMaxLinkSteps links.
  // Names are the file system's bytes.
  using Parts = std::vector<std::string>;
  static bool staysInside(Parts at, const std::string& target,
                          const std::function<std::optional<std::string>(const Parts&)>& linkAt);
};
