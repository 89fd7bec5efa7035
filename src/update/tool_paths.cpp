/*
 * Supplies the fixed table of absolute tool paths for the platform the program is built for, so no
 * lookup through PATH decides which binary runs. An empty entry means the tool is not there to be
 * called, and macTools() reads ditto alone to tell the two tables apart.
 */
#include "update/tool_paths.h"

ToolPaths ToolPaths::system() {
#ifdef Q_OS_MACOS
  // setsid stays empty because macOS has no such command.
  return ToolPaths{.ditto = QStringLiteral("/usr/bin/ditto"),
                   .xattr = QStringLiteral("/usr/bin/xattr"),
                   .plutil = QStringLiteral("/usr/bin/plutil"),
                   .codesign = QStringLiteral("/usr/bin/codesign"),
                   .chmod = QStringLiteral("/bin/chmod"),
                   .open = QStringLiteral("/usr/bin/open"),
                   .sh = QStringLiteral("/bin/sh"),
                   .cp = QStringLiteral("/bin/cp"),
                   .setsid = {}};
#else
  // No macOS tools: the installer unpacks, reads the Info.plist and checks the signature itself.
  return ToolPaths{.ditto = {},
                   .xattr = {},
                   .plutil = {},
                   .codesign = {},
                   .chmod = QStringLiteral("/bin/chmod"),
                   .open = {},
                   .sh = QStringLiteral("/bin/sh"),
                   .cp = QStringLiteral("/bin/cp"),
                   .setsid = QStringLiteral("/usr/bin/setsid")};
#endif
}
