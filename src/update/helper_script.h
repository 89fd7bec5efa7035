#pragma once

#include <QString>

#include "update/tool_paths.h"

// The hand-off helper: a POSIX shell script that waits for the program to quit, moves the old
// bundle aside, copies the new one in and opens it, restoring the old one when the copy fails.
// Every path reaches it as a positional argument and is only ever expanded inside double quotes.
class HelperScript final {
 public:
  struct Options {
    ToolPaths tools;
    // How many 0.1 s naps the helper waits for the program to quit.
    int waitTicks = 600;
  };

  static QString text(const Options& options);
  // The text in single quotes, safe as one shell word whatever it holds.
  static QString shellQuoted(const QString& text);
};
