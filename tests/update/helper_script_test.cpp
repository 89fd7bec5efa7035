#include <QProcess>
#include <QtTest>

#include "update/helper_script.h"
#include "update/stand_in_tools.h"

// Runs the real helper under /bin/sh with stand-in tools, in folders whose names hold spaces and
// quotes, and checks what it leaves behind.
class HelperScriptTest final : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_tools = std::make_unique<StandInTools>();
    m_root = m_dir->filePath(QStringLiteral("it's a \"test\" $(touch pwned) dir"));
    makeBundle(current(), "10");
    makeBundle(staged(), "12");
  }

  void swapsOpensAndCleansUp() {
    const int status = runHelper(finishedProcessId());
    QCOMPARE(status, 0);
    QCOMPARE(version(current()), QByteArray("12"));
    QCOMPARE(version(previous() + QStringLiteral("/Orvel.app")), QByteArray("10"));
    QVERIFY(!QFileInfo::exists(staged()));
    QCOMPARE(m_tools->opened(), current() + QLatin1Char('\n'));
    const QByteArray log = readAll(logPath());
    QVERIFY(log.contains("helper start pid="));
    QVERIFY(log.contains(("cur=" + current()).toUtf8()));
    QVERIFY(log.contains("swapped; opening\n== done\n"));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("pwned"))));
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("/pwned")));
  }

  void replacesAnEarlierBackup() {
    makeBundle(previous() + QStringLiteral("/Orvel.app"), "8");
    QCOMPARE(runHelper(finishedProcessId()), 0);
    QCOMPARE(version(previous() + QStringLiteral("/Orvel.app")), QByteArray("10"));
  }

  void runningProgramChangesNothing() {
    QProcess sleeper;
    sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    QVERIFY(sleeper.waitForStarted());
    const int status = runHelper(sleeper.processId(), 3);
    sleeper.kill();
    sleeper.waitForFinished();
    QCOMPARE(status, 2);
    QCOMPARE(version(current()), QByteArray("10"));
    QCOMPARE(version(staged()), QByteArray("12"));
    QVERIFY(!QFileInfo::exists(previous() + QStringLiteral("/Orvel.app")));
    QCOMPARE(m_tools->opened(), QString());
    QVERIFY(readAll(logPath()).contains("app still running after 0.3 s; nothing changed"));
    QVERIFY(HelperScript::text({.tools = {}, .waitTicks = 600}).contains("app still running after 60 s"));
  }

  void failedCopyRestoresThePreviousApp() {
    m_tools->replace(QStringLiteral("ditto"),
                     QStringLiteral("mkdir -p \"$2/Contents\"; echo half > \"$2/Contents/half\"; exit 1\n"));
    QCOMPARE(runHelper(finishedProcessId()), 1);
    QCOMPARE(version(current()), QByteArray("10"));
    QVERIFY(!QFileInfo::exists(current() + QStringLiteral("/Contents/half")));
    QVERIFY(!QFileInfo::exists(previous() + QStringLiteral("/Orvel.app")));
    QCOMPARE(m_tools->opened(), current() + QLatin1Char('\n'));
    QVERIFY(readAll(logPath()).contains("restoring the previous app: ditto failed"));
  }

  void copyWithoutInfoPlistIsRestored() {
    m_tools->replace(QStringLiteral("ditto"), QStringLiteral("mkdir -p \"$2/Contents\"\n"));
    QCOMPARE(runHelper(finishedProcessId()), 1);
    QCOMPARE(version(current()), QByteArray("10"));
    QVERIFY(readAll(logPath()).contains("restoring the previous app: the copy has no Info.plist"));
  }

  void unmovableAppIsReopenedUnchanged() {
    // A file where the backup folder should be makes creating it fail.
    QFile blocker(previous());
    QVERIFY(QDir().mkpath(QFileInfo(previous()).path()));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(runHelper(finishedProcessId()), 1);
    QCOMPARE(version(current()), QByteArray("10"));
    QCOMPARE(m_tools->opened(), current() + QLatin1Char('\n'));
    QVERIFY(readAll(logPath()).contains(("cannot create " + previous()).toUtf8()));
  }

 private:
  QString current() const { return m_root + QStringLiteral("/Apps/Orvel.app"); }
  QString staged() const { return m_root + QStringLiteral("/update/staging/Orvel.app"); }
  QString previous() const { return m_root + QStringLiteral("/update/previous"); }
  QString logPath() const { return m_root + QStringLiteral("/update/helper.log"); }

  static void makeBundle(const QString& path, const QByteArray& version) {
    QDir().mkpath(path + QStringLiteral("/Contents"));
    QFile plist(path + QStringLiteral("/Contents/Info.plist"));
    plist.open(QIODevice::WriteOnly);
    plist.write(version);
  }

  static QByteArray version(const QString& bundle) {
    return readAll(bundle + QStringLiteral("/Contents/Info.plist"));
  }

  static QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  static qint64 finishedProcessId() {
    QProcess process;
    process.start(QStringLiteral("/bin/true"), {});
    process.waitForStarted();
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
  }

  int runHelper(qint64 pid, int waitTicks = 600) {
    const QString script = m_root + QStringLiteral("/update/helper.sh");
    QDir().mkpath(QFileInfo(script).path());
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write(HelperScript::text({.tools = m_tools->paths(), .waitTicks = waitTicks}).toUtf8());
    file.close();
    QProcess helper;
    helper.setWorkingDirectory(m_dir->path());
    helper.start(QStringLiteral("/bin/sh"), {script, QString::number(pid), current(), staged(), previous(),
                                             m_tools->paths().open, logPath()});
    if (!helper.waitForFinished(30000)) return -1;
    return helper.exitCode();
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<StandInTools> m_tools;
  QString m_root;
};

QTEST_GUILESS_MAIN(HelperScriptTest)
#include "helper_script_test.moc"
