#include "update/stand_in_tools.h"

#include <QFile>

StandInTools::StandInTools() {
  replace(QStringLiteral("ditto"),
          QStringLiteral("if [ \"$1\" = \"-x\" ]; then exec /usr/bin/unzip -q -o \"$3\" -d \"$4\"; fi\n"
                         "exec /bin/cp -R \"$1\" \"$2\"\n"));
  replace(QStringLiteral("plutil"), QStringLiteral("[ -f \"$6\" ] || { echo \"no such file\" >&2; exit 1; }\n"
                                                   "exec /usr/bin/awk -v key=\"$2\" '\n"
                                                   "  found && /<string>/ { sub(/.*<string>/, \"\"); "
                                                   "sub(/<\\/string>.*/, \"\"); print; ok = 1; exit }\n"
                                                   "  index($0, \"<key>\" key \"</key>\") { found = 1 }\n"
                                                   "  END { exit ok ? 0 : 1 }' \"$6\"\n"));
  replace(QStringLiteral("codesign"), QStringLiteral("exit 0\n"));
  replace(QStringLiteral("xattr"), QStringLiteral("exit 0\n"));
  replace(QStringLiteral("open"), QStringLiteral("printf '%s\\n' \"$1\" >> \"${0%/*}/opened.txt\"\n"));
}

ToolPaths StandInTools::paths() const {
  return ToolPaths{.ditto = path(QStringLiteral("ditto")),
                   .xattr = path(QStringLiteral("xattr")),
                   .plutil = path(QStringLiteral("plutil")),
                   .codesign = path(QStringLiteral("codesign")),
                   .chmod = QStringLiteral("/bin/chmod"),
                   .open = path(QStringLiteral("open")),
                   .sh = QStringLiteral("/bin/sh")};
}

void StandInTools::replace(const QString& tool, const QString& body) {
  QFile file(path(tool));
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write("#!/bin/sh\n" + body.toUtf8());
  file.close();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString StandInTools::opened() const {
  QFile file(path(QStringLiteral("opened.txt")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}
