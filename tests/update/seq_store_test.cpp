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
  }

  void unreadableStoreReadsAsZero() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    if (!content.isNull()) {
      QFile file(dir.filePath(QStringLiteral("seq.json")));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(content);
    }
    QCOMPARE(SeqStore(dir.path()).highest(), 0);
  }

  void acceptKeepsTheHighestNumberCompactly() {
    QTemporaryDir dir;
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
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(backdated, QFileDevice::FileModificationTime));
    file.close();
    store.accept(41);
    store.accept(7);
    QCOMPARE(QFileInfo(file.fileName()).lastModified(), backdated);
    QCOMPARE(store.highest(), 41);
    store.accept(42);
    QCOMPARE(store.highest(), 42);
  }

  void fileSystemFailuresReachTheCaller() {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("update")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY_THROWS_EXCEPTION(std::exception, SeqStore(blocker.fileName()).accept(3));
  }
};

QTEST_GUILESS_MAIN(SeqStoreTest)
#include "seq_store_test.moc"
