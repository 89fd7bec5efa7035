/*
 * Fills a directory with small shell scripts that take the place of macOS tools, so code that
 * calls those tools can run elsewhere. The constructor writes them through replace(), and paths()
 * hands their locations to the caller.
 */
#include "update/stand_in_tools.h"

#include <unistd.h>

#include <QFile>
#include <QProcess>

namespace {

// Root normally bypasses file permissions. Dropping these capabilities makes them apply again, and
// exec passes arguments and exit status through unchanged.
const char* const kOrdinarySh =
    "if [ \"$(id -u)\" = 0 ] && [ -x /usr/bin/setpriv ]; then\n"
    "  exec /usr/bin/setpriv --bounding-set -dac_override,-dac_read_search,-fowner -- /bin/sh \"$@\"\n"
    "fi\n"
    "exec /bin/sh \"$@\"\n";

}  // namespace

StandInTools::StandInTools() {
  // With -x the third argument is the archive and the fourth the target; otherwise it is a plain
  // recursive copy.
  replace(QStringLiteral("ditto"),
          QStringLiteral("if [ \"$1\" = \"-x\" ]; then exec /usr/bin/unzip -q -o \"$3\" -d \"$4\"; fi\n"
                         "exec /bin/cp -R \"$1\" \"$2\"\n"));
  // The second argument is the key and the sixth the file. The awk script prints the first string
  // on a line after the key and exits 1 if there is none.
  replace(QStringLiteral("plutil"), QStringLiteral("[ -f \"$6\" ] || { echo \"no such file\" >&2; exit 1; }\n"
                                                   "exec /usr/bin/awk -v key=\"$2\" '\n"
                                                   "  found && /<string>/ { sub(/.*<string>/, \"\"); "
                                                   "sub(/<\\/string>.*/, \"\"); print; ok = 1; exit }\n"
                                                   "  index($0, \"<key>\" key \"</key>\") { found = 1 }\n"
                                                   "  END { exit ok ? 0 : 1 }' \"$6\"\n"));
  replace(QStringLiteral("codesign"), QStringLiteral("exit 0\n"));
  replace(QStringLiteral("xattr"), QStringLiteral("exit 0\n"));
  replace(QStringLiteral("open"), QStringLiteral("printf '%s\\n' \"$1\" >> \"${0%/*}/opened.txt\"\n"));
  replace(QStringLiteral("sh"), QString::fromLatin1(kOrdinarySh));
}

ToolPaths StandInTools::paths() const {
  return pathsIn(m_dir.path());
}

ToolPaths StandInTools::pathsIn(const QString& dir) {
  const auto at = [&dir](const char* tool) { return dir + QLatin1Char('/') + QLatin1String(tool); };
  return ToolPaths{.ditto = at("ditto"),
                   .xattr = at("xattr"),
                   .plutil = at("plutil"),
                   .codesign = at("codesign"),
                   .chmod = QStringLiteral("/bin/chmod"),
                   .open = at("open"),
                   .sh = at("sh")};
}

// Tests that expect access to be denied make sense only when this is true.
bool StandInTools::permissionsHold() {
  return ::geteuid() != 0 || QFile::exists(QStringLiteral("/usr/bin/setpriv"));
}

void StandInTools::replace(const QString& tool, const QString& body) {
  QFile file(path(tool));
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write("#!/bin/sh\n" + body.toUtf8());
  file.close();
  // Without the execute bit the script could not be started by its path.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString StandInTools::opened() const {
  QFile file(path(QStringLiteral("opened.txt")));
  // No log file means that nothing was opened.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

qint64 StandInTools::finishedProcessId() {
  QProcess process;
  process.start(QStringLiteral("/bin/true"), {});
  process.waitForStarted();
  // Read before waiting, because processId() returns 0 once the process has ended.
  const qint64 pid = process.processId();
  process.waitForFinished();
  return pid;
}
