#include <QProcess>
#include <QtTest>

#include "update/seq_store.h"

class SeqStoreTest final : public QObject {
  Q_OBJECT

 private slots:
  void unreadableStoreReadsAsZero_data() {
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("corrupt") << QByteArray("{\"seq\":");
    QTest::newRow("not an object") << QByteArray("[5]");
    QTest::newRow("seq as text") << QByteArray("{\"seq\":\"5\"}");
    QTest::newRow("seq as fraction") << QByteArray("{\"seq\":5.5}");
    QTest::newRow("NUL, then a valid object") << QByteArray("{\"seq\":5}\0{", 10);
  }

  void unreadableStoreReadsAsZero() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    // A null array means no file, while QByteArray("") is empty but not null and so creates a file
    // of zero bytes. The file closes at the end of this block, which flushes it before the store
    // reads.
    if (!content.isNull()) {
      QFile file(dir.filePath(QStringLiteral("seq.json")));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(content);
    }
    QCOMPARE(SeqStore(dir.path()).highest(), 0);
  }

  void acceptKeepsTheHighestNumberCompactly() {
    QTemporaryDir dir;
    // None of these three directories exists yet, so accept() has to create the whole path.
    const QString updateDir = dir.filePath(QStringLiteral("a/b/update"));
    const SeqStore store(updateDir);
    store.accept(41);
    QCOMPARE(store.highest(), 41);
    QFile file(updateDir + QStringLiteral("/seq.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("{\"seq\":41}"));
    file.close();
    QVERIFY(!QFile::exists(updateDir + QStringLiteral("/seq.json.tmp")));

    // Backdated, so any rewrite would show in the modification time.
    const QDateTime backdated = QFileInfo(file).lastModified().addSecs(-100);
    // ReadWrite keeps the content, where WriteOnly alone would truncate it. setFileTime needs the
    // file open.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(backdated, QFileDevice::FileModificationTime));
    file.close();
    store.accept(41);
    store.accept(7);
    // Neither the equal 41 nor the lower 7 may touch the file.
    QCOMPARE(QFileInfo(file.fileName()).lastModified(), backdated);
    QCOMPARE(store.highest(), 41);
    store.accept(42);
    QCOMPARE(store.highest(), 42);
  }

  // Each process writes the odd or the even numbers; with a shared temporary name one process's
  // rename failed, and without a lock a lower number overwrote a higher one read just before.
  void twoProcessesAcceptingAtOnceKeepTheHighest() {
    QTemporaryDir dir;
    const QString updateDir = dir.filePath(QStringLiteral("update"));
    // Starting at 1 in steps of 2, the 1000th number is 1999; starting at 2 it is 2000, the
    // highest expected below.
    const auto start = [&updateDir](QProcess& probe, int first) {
      probe.start(QStringLiteral(UPDATE_PROBE_PATH),
                  {QStringLiteral("seq"), updateDir, QString::number(first), QStringLiteral("2"),
                   QStringLiteral("1000")});
    };
    QProcess odd;
    QProcess even;
    start(odd, 1);
    start(even, 2);
    QVERIFY(odd.waitForFinished(120000));
    QVERIFY(even.waitForFinished(120000));
    QCOMPARE(odd.readAllStandardOutput(), QByteArray("ok\n"));
    QCOMPARE(even.readAllStandardOutput(), QByteArray("ok\n"));
    QCOMPARE(SeqStore(updateDir).highest(), 2000);
    // Hidden files are listed too, so a leftover temporary file would show. The lock file is
    // expected to stay.
    QCOMPARE(QDir(updateDir).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("seq.json"), QStringLiteral("seq.json.lock")}));
  }

  // One process stops between its read and its write, holding the lock; the other, accepting a
  // higher number, must wait for it. Without the lock the higher number is written first and then
  // overwritten by the lower one, every time.
  void lockHeldBetweenReadAndWriteKeepsTheHigher() {
    QTemporaryDir dir;
    const QString updateDir = dir.filePath(QStringLiteral("update"));
    const auto start = [&updateDir](QProcess& probe, int n) {
      probe.start(QStringLiteral(UPDATE_PROBE_PATH),
                  {QStringLiteral("seq-held"), updateDir, QString::number(n)});
      QVERIFY(probe.waitForStarted());
    };
    const auto waitFor = [](QProcess& probe, const QByteArray& words) {
      QByteArray said;
      while (!said.contains(words) && probe.state() != QProcess::NotRunning) {
        probe.waitForReadyRead(1000);
        said += probe.readAllStandardOutput();
      }
      return said + probe.readAllStandardOutput();
    };
    QProcess lower;
    QProcess higher;
    start(lower, 5);
    QVERIFY(waitFor(lower, "holding\n").contains("holding\n"));

    // The higher one goes straight through its own stop; it says "waiting" at the held lock.
    start(higher, 9);
    higher.write("go\n");
    QByteArray said = waitFor(higher, "waiting\n");
    lower.write("go\n");
    // Either may have ended already.
    for (QProcess* probe : {&lower, &higher})
      QVERIFY(probe->state() == QProcess::NotRunning || probe->waitForFinished(60'000));
    said += higher.readAllStandardOutput();
    QCOMPARE(lower.readAllStandardOutput(), QByteArray("ok\n"));
    QVERIFY2(said.endsWith("ok\n"), said.constData());
    QCOMPARE(SeqStore(updateDir).highest(), 9);
    QVERIFY2(said.startsWith("waiting\n"), said.constData());
  }

  void fileSystemFailuresReachTheCaller() {
    QTemporaryDir dir;
    // A plain file takes the place of the directory, so nothing can be created beneath it, even by
    // root.
    QFile blocker(dir.filePath(QStringLiteral("update")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY_THROWS_EXCEPTION(std::exception, SeqStore(blocker.fileName()).accept(3));
  }
};

QTEST_GUILESS_MAIN(SeqStoreTest)
#include "seq_store_test.moc"
