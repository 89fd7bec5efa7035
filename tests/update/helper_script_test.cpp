/*
 * Every test starts with version 10 installed and version 12 staged, then changes tools,
 * permissions or folders to set up one course of events. Most go through runHelper, which writes
 * the helper's script, runs it to its end and returns its exit status; the repair tests call the
 * installer's repairHandOff on what a helper left or on a state built by hand. Results are judged
 * by the versions read back, the paths passed to the open tool and the log. The folders, the tools
 * and the choice of tool set are members, rebuilt before each run.
 */
#include <unistd.h>

#include <QNetworkAccessManager>
#include <QProcess>
#include <QtTest>

#include "update/helper_script.h"
#include "update/installer.h"
#include "update/stand_in_tools.h"
#include "update/wait_for.h"

// Runs the real helper under /bin/sh with stand-in tools, in folders whose names hold spaces and
// quotes, and checks what it leaves behind. However a run ends, the program folder holds exactly
// one program, and nothing is nested inside another (checked after every test).
class HelperScriptTest final : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before every test function and every data row on the same object, so
  // whatever a test changed in the members has to be reset here.
  void init() {
    m_offMacTools = false;
    m_dir = std::make_unique<QTemporaryDir>();
    m_tools = std::make_unique<StandInTools>();
    // If the helper ever let the shell expand this name, the command inside would leave a file
    // called "pwned" behind, which swapsOpensAndCleansUp looks for.
    m_root = m_dir->filePath(QStringLiteral("it's a \"test\" $(touch pwned) dir"));
    makeBundle(current(), "10");
    makeBundle(staged(), "12");
  }

  void cleanup() {
    // Hidden entries are listed too, so a leftover .Orvel.app.incoming or .Orvel.app.outgoing
    // beside the app fails the test.
    QCOMPARE(QDir(QFileInfo(current()).path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Orvel.app")});
    QVERIFY(QFileInfo::exists(current() + QStringLiteral("/Contents/Info.plist")));
    QVERIFY(!QFileInfo::exists(current() + QStringLiteral("/Orvel.app")));
    QVERIFY(!QFileInfo::exists(previous() + QStringLiteral("/Orvel.app/Orvel.app")));
    // A marker still here would mean that neither the helper nor a repair finished its work.
    QVERIFY(!QFileInfo::exists(marker()));
    // Whatever a test made read-only or foreign must not outlive it.
    QProcess::execute(QStringLiteral("/bin/chmod"),
                      {QStringLiteral("-R"), QStringLiteral("u+w"), m_dir->path()});
  }

  void swapsOpensAndCleansUp() {
    const int status = runHelper(StandInTools::finishedProcessId());
    QCOMPARE(status, 0);
    QCOMPARE(version(current()), QByteArray("12"));
    QCOMPARE(version(previous() + QStringLiteral("/Orvel.app")), QByteArray("10"));
    QVERIFY(!QFileInfo::exists(staged()));
    // The whole list is compared, so opening the app twice fails as surely as not opening it.
    QCOMPARE(m_tools->opened(), current() + QLatin1Char('\n'));
    const QByteArray log = readAll(logPath());
    QVERIFY(log.contains("helper start pid="));
    QVERIFY(log.contains(("cur=" + current()).toUtf8()));
    // The two lines must follow each other directly: a warning about a missing backup would stand
    // between them.
    QVERIFY(log.contains("swapped; opening\n== done\n"));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("pwned"))));
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("/pwned")));
  }

  void replacesAnEarlierBackup() {
    makeBundle(previous() + QStringLiteral("/Orvel.app"), "8");
    QCOMPARE(runHelper(StandInTools::finishedProcessId()), 0);
    QCOMPARE(version(previous() + QStringLiteral("/Orvel.app")), QByteArray("10"));
  }

  void runningProgramChangesNothing() {
    QProcess sleeper;
    sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    QVERIFY(sleeper.waitForStarted());
    // 3 ticks are 0.3 s while the sleeper lives for 30 s, so the helper has to give up waiting.
    const int status = runHelper(sleeper.processId(), 3);
    // Stopped before the first check, because a failing QCOMPARE leaves the function at once.
    sleeper.kill();
    sleeper.waitForFinished();
    QCOMPARE(status, 2);
    QCOMPARE(version(current()), QByteArray("10"));
    QCOMPARE(version(staged()), QByteArray("12"));
    QVERIFY(!QFileInfo::exists(previous() + QStringLiteral("/Orvel.app")));
    QCOMPARE(m_tools->opened(), QString());
    QVERIFY(readAll(logPath()).contains("app still running after 0.3 s; nothing changed"));
    // The same message at the default length, taken from the script's text to spare a wait of a
    // minute: 600 ticks of a tenth of a second are 60 s.
    QVERIFY(HelperScript::text({.tools = {}, .waitTicks = 600}).contains("app still running after 60 s"));
  }

  void failedCopyKeepsTheCurrentApp_data() {
    QTest::addColumn<QString>("ditto");
    QTest::addColumn<QByteArray>("logLine");
    // ditto is called as FROM TO, so "$2" is the copy being made. This row leaves half a copy and
    // reports failure; the next reports success with an incomplete copy, so the exit status alone
    // cannot tell the helper that a copy is good.
    QTest::newRow("copy fails half-way")
        << QStringLiteral("mkdir -p \"$2/Contents\"; echo half > \"$2/Contents/half\"; exit 1\n")
        << QByteArray("keeping the current app: ditto failed");
    QTest::newRow("copy without Info.plist")
        << QStringLiteral("mkdir -p \"$2/Contents\"\n")
        << QByteArray("keeping the current app: the copy has no Info.plist");
  }

  void failedCopyKeepsTheCurrentApp() {
    QFETCH(QString, ditto);
    QFETCH(QByteArray, logLine);
    m_tools->replace(QStringLiteral("ditto"), ditto);
    QCOMPARE(runHelper(StandInTools::finishedProcessId()), 1);
    QCOMPARE(version(current()), QByteArray("10"));
    // The half-made copy must not have reached the app's own path, not even merged into it.
    QVERIFY(!QFileInfo::exists(current() + QStringLiteral("/Contents/half")));
    QVERIFY(!QFileInfo::exists(previous() + QStringLiteral("/Orvel.app")));
    QCOMPARE(m_tools->opened(), current() + QLatin1Char('\n'));
    QVERIFY(readAll(logPath()).contains(logLine));
  }

  void unmovableAppIsReopenedUnchanged() {
    // A file where the backup folder should be makes creating it fail.
    QFile blocker(previous());
    QVERIFY(QDir().mkpath(QFileInfo(previous()).path()));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Status 1 means the update was given up but the old app was opened again; status 2, for a
    // program still running, opens nothing.
    QCOMPARE(runHelper(StandInTools::finishedProcessId()), 1);
    QCOMPARE(version(current()), QByteArray("10"));
    QCOMPARE(m_tools->opened(), current() + QLatin1Char('\n'));
    QVERIFY(readAll(logPath()).contains(("cannot create " + previous()).toUtf8()));
    QFile::remove(previous());
  }

  // rm -rf leaves a read-only folder's contents behind, and mv then moves into what is left.
  void readOnlyFolderNeverNestsTheApp_data() {
    QTest::addColumn<QString>("readOnlyIn");  // "backup", "new"
    QTest::addColumn<QString>("ditto");       // "": the stand-in's copy
    QTest::addColumn<bool>("newHasInfoPlist");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("currentVersion");
    QTest::addColumn<QByteArray>("previousVersion");  // "": no backup
    QTest::addColumn<QByteArray>("logLine");
    QTest::newRow("in the earlier backup")
        << QStringLiteral("backup") << QString() << true << 0 << QByteArray("12") << QByteArray("10")
        << QByteArray("swapped; opening");
    QTest::newRow("in the new copy") << QStringLiteral("new") << QString() << true << 0 << QByteArray("12")
                                     << QByteArray("10") << QByteArray("swapped; opening");
    // The whole copy is made, read-only folder included, before the tool fails, so the helper has
    // to clear away a copy that a plain rm -rf cannot remove.
    QTest::newRow("in a copy that fails")
        << QStringLiteral("new") << QStringLiteral("/bin/cp -R \"$1\" \"$2\"; exit 1\n") << true << 1
        << QByteArray("10") << QByteArray() << QByteArray("keeping the current app: ditto failed");
    QTest::newRow("in a copy without Info.plist")
        << QStringLiteral("new") << QString() << false << 1 << QByteArray("10") << QByteArray()
        << QByteArray("keeping the current app: the copy has no Info.plist");
  }

  void readOnlyFolderNeverNestsTheApp() {
    QFETCH(QString, readOnlyIn);
    QFETCH(QString, ditto);
    QFETCH(bool, newHasInfoPlist);
    QFETCH(int, status);
    QFETCH(QByteArray, currentVersion);
    QFETCH(QByteArray, previousVersion);
    QFETCH(QByteArray, logLine);
    // Root ignores permission bits, so without a way to drop its powers the read-only folders
    // would not hinder the helper and the test would prove nothing.
    if (!StandInTools::permissionsHold()) QSKIP("root without setpriv writes into read-only folders");
    const QString backup = previous() + QStringLiteral("/Orvel.app");
    if (readOnlyIn == QLatin1String("backup")) {
      makeBundle(backup, "8");
      makeReadOnlyFolder(backup + QStringLiteral("/Contents/Resources"));
    } else {
      makeReadOnlyFolder(staged() + QStringLiteral("/Contents/Resources"));
    }
    if (!newHasInfoPlist) QVERIFY(QFile::remove(staged() + QStringLiteral("/Contents/Info.plist")));
    if (!ditto.isEmpty()) m_tools->replace(QStringLiteral("ditto"), ditto);

    QCOMPARE(runHelper(StandInTools::finishedProcessId()), status);
    QCOMPARE(version(current()), currentVersion);
    // version() gives an empty array for a missing bundle, so an empty expected value states that
    // there is no backup.
    QCOMPARE(version(backup), previousVersion);
    // After a swap nothing of the staged copy is left behind, read-only parts included.
    if (status == 0) QVERIFY(!QFileInfo::exists(staged()));
    QCOMPARE(m_tools->opened(), current() + QLatin1Char('\n'));
    QVERIFY2(readAll(logPath()).contains(logLine), readAll(logPath()).constData());
  }

  // A read-only app cannot be moved into another folder; a copy of it is kept instead. Where not even
  // a copy can be kept, the log says so before "== done", for the next start to tell the operator.
  void readOnlyReplacedAppIsStillKept_data() {
    QTest::addColumn<QString>("readOnly");  // "app", "backup folder"
    QTest::addColumn<QByteArray>("previousVersion");
    QTest::addColumn<QByteArray>("logLine");
    QTest::newRow("the replaced app")
        << QStringLiteral("app") << QByteArray("10") << QByteArray("kept a copy of the replaced app in ");
    QTest::newRow("the backup folder")
        << QStringLiteral("backup folder") << QByteArray() << QByteArray(HelperScript::kNoPreviousLine);
  }

  void readOnlyReplacedAppIsStillKept() {
    QFETCH(QString, readOnly);
    QFETCH(QByteArray, previousVersion);
    QFETCH(QByteArray, logLine);
    if (!StandInTools::permissionsHold()) QSKIP("root without setpriv writes into read-only folders");
    // Read and enter, but not write: the app can still be copied from, while moving it to another
    // parent folder would have to rewrite its ".." entry. On the backup folder the same flags stop
    // anything from being created inside.
    const auto readOnlyFlags = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
    if (readOnly == QLatin1String("app")) {
      QVERIFY(QFile::setPermissions(current(), readOnlyFlags));
    } else {
      QVERIFY(QDir().mkpath(previous()));
      QVERIFY(QFile::setPermissions(previous(), readOnlyFlags));
    }
    // The update counts as done in both rows: a backup that cannot be kept costs a line in the
    // log, not the new version.
    QCOMPARE(runHelper(StandInTools::finishedProcessId()), 0);
    QCOMPARE(version(current()), QByteArray("12"));
    QCOMPARE(version(previous() + QStringLiteral("/Orvel.app")), previousVersion);
    QCOMPARE(m_tools->opened(), current() + QLatin1Char('\n'));
    const QByteArray log = readAll(logPath());
    QVERIFY2(log.contains(logLine) && log.endsWith("== done\n"), log.constData());
    // Checked in both directions: the line must be there without a backup and must not be there
    // with one, or the operator would be told something untrue.
    QCOMPARE(log.contains(HelperScript::kNoPreviousLine), previousVersion.isEmpty());
  }

  void unremovableBackupStopsBeforeAnythingChanges() {
    // Both are needed: only root can give a folder away, and a helper that kept root's powers
    // could remove it all the same.
    if (::geteuid() != 0 || !StandInTools::permissionsHold())
      QSKIP("needs root to give a folder to another user, and setpriv to drop root's powers after");
    const QString backup = previous() + QStringLiteral("/Orvel.app");
    makeBundle(backup, "8");
    const QString foreign = backup + QStringLiteral("/Contents/Resources");
    makeReadOnlyFolder(foreign);
    // An owner can make a read-only folder writable again, as the helper may do in the tests
    // above. Under another user's ownership that way is closed, so the earlier backup cannot be
    // removed.
    QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);

    QCOMPARE(runHelper(StandInTools::finishedProcessId()), 1);
    QCOMPARE(version(current()), QByteArray("10"));
    QCOMPARE(version(staged()), QByteArray("12"));
    QCOMPARE(m_tools->opened(), current() + QLatin1Char('\n'));
    QVERIFY(readAll(logPath()).contains(("cannot remove " + backup + "; nothing changed").toUtf8()));
    QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 0, 0), 0);
  }

  // The helper dies in the middle of its work, and the next start of the program repairs.
  void helperKilledHalfWayIsRepairedAtTheNextStart_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("body");
    // $PPID is the shell that runs the helper. Killing it with -9 gives the script no chance to
    // clean up, so the marker and any half-made copy stay for the repair to find.
    QTest::newRow("during the copy")
        << QStringLiteral("ditto")
        << QStringLiteral(
               "mkdir -p \"$2/Contents\"; echo half > \"$2/Contents/half\"; kill -9 $PPID; exit 1\n");
    QTest::newRow("with the copy whole, before the swap")
        << QStringLiteral("xattr") << QStringLiteral("kill -9 $PPID; exit 0\n");
    // Off macOS the helper copies with cp -a (cp -a -- FROM TO) and opens with setsid.
    QTest::newRow("during the copy off macOS")
        << QStringLiteral("cp")
        << QStringLiteral(
               "mkdir -p \"$4/Contents\"; echo half > \"$4/Contents/half\"; kill -9 $PPID; exit 1\n");
  }

  void helperKilledHalfWayIsRepairedAtTheNextStart() {
    QFETCH(QString, tool);
    QFETCH(QString, body);
    m_tools->replace(tool, body);
    m_offMacTools = tool == QLatin1String("cp");
    // A helper ended by a signal has no exit status of its own, which runHelper reports as -1.
    QCOMPARE(runHelper(StandInTools::finishedProcessId()), -1);
    QCOMPARE(version(current()), QByteArray("10"));
    QVERIFY(QFileInfo::exists(marker()));

    // The temporary Installer lives until the end of the full expression, so it outlasts the wait
    // for its repair.
    WaitFor::result(installer().repairHandOff());
    QCOMPARE(version(current()), QByteArray("10"));
    QVERIFY(readAll(logPath()).contains(("repair of an interrupted update cur=" + current()).toUtf8()));
  }

  // States a helper can be stopped in, between the moves the stand-ins cannot interrupt.
  void repairPutsOneWholeAppInPlace_data() {
    QTest::addColumn<QByteArray>("currentBefore");  // "": missing
    QTest::addColumn<QByteArray>("outgoing");       // "": missing
    QTest::addColumn<QByteArray>("incoming");       // "": missing
    QTest::addColumn<QByteArray>("currentAfter");
    QTest::addColumn<QByteArray>("previousAfter");  // "": no backup
    QTest::newRow("marker written, nothing moved")
        << QByteArray("10") << QByteArray() << QByteArray() << QByteArray("10") << QByteArray();
    // The old app has been moved aside and the new one is not in place yet. The repair goes back
    // to 10 instead of finishing the step to 12, and since 10 is in use again there is no backup.
    QTest::newRow("between the two renames")
        << QByteArray() << QByteArray("10") << QByteArray("12") << QByteArray("10") << QByteArray();
    // The new app is already in place, so the repair leaves 12 there and only finishes the last
    // step: the 10 that was moved aside becomes the backup.
    QTest::newRow("after the swap, before the backup")
        << QByteArray("12") << QByteArray("10") << QByteArray() << QByteArray("12") << QByteArray("10");
  }

  void repairPutsOneWholeAppInPlace() {
    QFETCH(QByteArray, currentBefore);
    QFETCH(QByteArray, outgoing);
    QFETCH(QByteArray, incoming);
    QFETCH(QByteArray, currentAfter);
    QFETCH(QByteArray, previousAfter);
    // init has already put version 10 here; it is removed first so that an empty currentBefore
    // really means a missing app.
    QVERIFY(QDir(current()).removeRecursively());
    if (!currentBefore.isEmpty()) makeBundle(current(), currentBefore);
    if (!outgoing.isEmpty()) makeBundle(sibling(QStringLiteral(".Orvel.app.outgoing")), outgoing);
    if (!incoming.isEmpty()) makeBundle(sibling(QStringLiteral(".Orvel.app.incoming")), incoming);
    QVERIFY(QDir().mkpath(previous()));
    // The marker names a helper that is no longer running, which lets the repair act; compare
    // repairLeavesALiveHelperAlone.
    writeMarker(StandInTools::finishedProcessId());

    WaitFor::result(installer().repairHandOff());
    QCOMPARE(version(current()), currentAfter);
    QCOMPARE(version(previous() + QStringLiteral("/Orvel.app")), previousAfter);
  }

  // Opening the app while its helper still works must not undo the helper's work under it.
  void repairLeavesALiveHelperAlone() {
    QVERIFY(QDir(current()).removeRecursively());
    // The same state as "between the two renames" above, so what differs is only whether the
    // helper named in the marker is alive.
    makeBundle(sibling(QStringLiteral(".Orvel.app.outgoing")), "10");
    makeBundle(sibling(QStringLiteral(".Orvel.app.incoming")), "12");
    QProcess helper;
    helper.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("sleep 30"), QStringLiteral("helper.sh")});
    QVERIFY(helper.waitForStarted());
    writeMarker(helper.processId());
    WaitFor::result(installer().repairHandOff());
    // The app is still missing and the incoming copy still there: the repair has moved nothing.
    QVERIFY(!QFileInfo::exists(current()));
    QVERIFY(QFileInfo::exists(sibling(QStringLiteral(".Orvel.app.incoming"))));

    helper.kill();
    // Waiting also collects the dead child; until then its process id would still exist and could
    // pass for a live helper.
    helper.waitForFinished();
    WaitFor::result(installer().repairHandOff());
    QCOMPARE(version(current()), QByteArray("10"));
  }

  void ordinaryStartRepairsNothing() {
    WaitFor::result(installer().repairHandOff());
    // Without a marker the repair must not even create the log.
    QVERIFY(!QFileInfo::exists(logPath()));
    QCOMPARE(version(current()), QByteArray("10"));
  }

 private:
  QString current() const { return m_root + QStringLiteral("/Apps/Orvel.app"); }
  // Paths beside the app, in its own folder, where the copies that are on their way in or out
  // stand during a swap.
  QString sibling(const QString& name) const { return m_root + QStringLiteral("/Apps/") + name; }
  QString updateDir() const { return m_root + QStringLiteral("/update"); }
  QString staged() const { return updateDir() + QStringLiteral("/staging/Orvel.app"); }
  QString previous() const { return updateDir() + QStringLiteral("/previous"); }
  QString logPath() const { return updateDir() + QStringLiteral("/helper.log"); }
  QString marker() const { return updateDir() + QLatin1Char('/') + QLatin1String(HelperScript::kMarkerName); }

  // Built anew for each call from the current test's folders and tools; it is handed a pointer to
  // m_network, which lives as long as the test object.
  Installer installer() {
    return Installer({.identity = {},
                      .updateDir = updateDir(),
                      .tools = m_tools->paths(),
                      .network = &m_network,
                      .processId = 0,
                      .helperWaitTicks = 600,
                      .limits = Installer::kDownloadLimits,
                      .slowestRate = Installer::kSlowestRate});
  }

  // As the helper writes it: its process id, a line break, the app's path.
  void writeMarker(qint64 helperProcessId) const {
    writeFile(marker(), QByteArray::number(helperProcessId) + '\n' + current().toUtf8());
  }

  // Creates the parent folders as well, so one call is enough to lay out a bundle. The file is
  // closed, and so flushed, when the function returns.
  static void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
  }

  // A bundle is a single Info.plist holding nothing but the version text, which version() reads
  // back to tell which app ended up where.
  static void makeBundle(const QString& path, const QByteArray& version) {
    writeFile(path + QStringLiteral("/Contents/Info.plist"), version);
  }

  static void makeReadOnlyFolder(const QString& path) {
    // The file goes in before the write permission is taken away, as it could not be created
    // after. It also keeps the folder from being empty: deleting a file needs write permission on
    // its folder, which is what stops rm -rf.
    writeFile(path + QStringLiteral("/strings.txt"), "kept");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  }

  static QByteArray version(const QString& bundle) {
    return readAll(bundle + QStringLiteral("/Contents/Info.plist"));
  }

  static QByteArray readAll(const QString& path) {
    QFile file(path);
    // A file that is missing or unreadable reads as empty, so a check for text in the log fails
    // cleanly when no log was written.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The helper's exit status, or -1 when it did not exit by itself.
  int runHelper(qint64 pid, int waitTicks = 600) {
    const QString script = updateDir() + QStringLiteral("/helper.sh");
    ToolPaths tools = m_tools->paths();
    if (m_offMacTools) {
      tools.ditto.clear();
      tools.xattr.clear();
      tools.cp = m_tools->dir() + QStringLiteral("/cp");
      tools.setsid = QStringLiteral("/usr/bin/setsid");
    }
    // Tool paths and the waiting time are part of the script's text, so it is written again for
    // every run; the process id and the folders are passed as arguments.
    writeFile(script, HelperScript::text({.tools = tools, .waitTicks = waitTicks}).toUtf8());
    QProcess helper;
    // An expanded "touch pwned" would write to the working folder, so this makes it land where
    // swapsOpensAndCleansUp checks.
    helper.setWorkingDirectory(m_dir->path());
    // The arguments go to sh as a list, with no shell parsing them on the way, so quotes and
    // spaces reach the script unchanged and any trouble with them is the script's own. Their order
    // is the script's interface.
    helper.start(m_tools->paths().sh, {script, QString::number(pid), current(), staged(), previous(),
                                       m_tools->paths().open, logPath()});
    // A run that takes more than 30 s also gives -1. The default of 600 ticks is 60 s, so a test
    // whose process stays alive has to pass a much smaller waitTicks.
    if (!helper.waitForFinished(30000) || helper.exitStatus() != QProcess::NormalExit) return -1;
    return helper.exitCode();
  }

  QNetworkAccessManager m_network;
  // The helper copies with cp -a and opens with setsid, as it does off macOS.
  bool m_offMacTools = false;
  // Replacing this in init deletes the previous run's folder, which is why cleanup makes
  // everything writable again first.
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<StandInTools> m_tools;
  QString m_root;
};

QTEST_GUILESS_MAIN(HelperScriptTest)
#include "helper_script_test.moc"
