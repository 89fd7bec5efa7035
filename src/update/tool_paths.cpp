#include "update/tool_paths.h"

ToolPaths ToolPaths::system() {
#ifdef Q_OS_MACOS
  return ToolPaths{.ditto = QStringLiteral("/usr/bin/ditto"),
                   .xattr = QStringLiteral("/usr/bin/xattr"),
                   .plutil = QStringLiteral("/usr/bin/plutil"),
                   .codesign = QStringLiteral("/usr/bin/codesign"),
                   .chmod = QStringLiteral("/bin/chmod"),
                   .open = QStringLiteral("/usr/bin/open"),
                   .sh = QStringLiteral("/bin/sh")};
#else
  // Elsewhere there is no app bundle, so the location rule stops an installation before any of
  // the bundle tools would be needed.
  return ToolPaths{.ditto = {},
                   .xattr = {},
                   .plutil = {},
                   .codesign = {},
                   .chmod = QStringLiteral("/bin/chmod"),
                   .open = {},
                   .sh = QStringLiteral("/bin/sh")};
#endif
}
