#pragma once

#include <QString>

#include "update/tool_paths.h"

// The hand-off helper: a POSIX shell script that waits for the program to quit, copies the new
// bundle beside the old one (ditto on macOS, cp -a elsewhere), swaps the two by renaming and opens
// the result (open on macOS; elsewhere its executable, started with setsid). While it swaps, a
// marker in the update folder names the bundle; the repair script, run at the next start, finishes
// or undoes a swap that was stopped half-way. Every path reaches them as a positional argument and
// is only ever expanded inside double quotes.
class HelperScript final {
 public:
  struct Options {
    ToolPaths tools;
    // How many 0.1 s naps the helper waits for the program to quit.
    int waitTicks = 600;
    // Without an opener: the bundle's executable, relative to the bundle, that the helper starts.
    QString executable = QStringLiteral("Contents/MacOS/orvel");
  };

  // Beside "previous" in the update folder: the helper's process id, a line break, the bundle's path.
  static constexpr const char* kMarkerName = "handoff.pending";

  // Written to the log by the program once it has told the operator of a helper run that did not swap,
  // or that kept no copy.
  static constexpr const char* kToldLine =
      "== the program told the operator that the update did not complete";

  // Written by a helper that swapped but could keep no copy of the replaced bundle, before "== done".
  static constexpr const char* kNoPreviousLine = "== no copy of the replaced app was kept";

  static QString text(const Options& options);
  // Run with "sh -c": arguments PREV and LOG, as for the helper. Does nothing without a marker.
  static QString repairText();
  // Run with "sh -c": deletes its one argument with its contents, read-only folders included, and
  // fails when it is still there.
  static QString removalText();
  // The text in single quotes, safe as one shell word whatever it holds.
  static QString shellQuoted(const QString& text);
};
