/*
 * Compares the awaited file digest with Qt's one-shot SHA-256 over the same bytes, for sizes on
 * both sides of a slice's edge, and expects no value for a path that cannot be read as a file.
 * Every test run works in its own temporary folder, and waitFor runs the task to its end before
 * anything is compared.
 */
#include <QCryptographicHash>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include "update/file_digest.h"

// The digest is read in slices of 1 MiB on a pool thread; sizes around a slice's edge are where a
// slice lost or counted twice would show.
class FileDigestTest final : public QObject {
  Q_OBJECT

 private slots:
  void digestIsTheFilesWholeContent_data() {
    QTest::addColumn<qint64>("size");
    constexpr qint64 kMiB = 1024 * 1024;
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("one byte") << qint64(1);
    QTest::newRow("a slice less one") << kMiB - 1;
    QTest::newRow("one slice") << kMiB;
    QTest::newRow("a slice and one") << kMiB + 1;
    QTest::newRow("three slices and some") << 3 * kMiB + 7;
  }

  void digestIsTheFilesWholeContent() {
    QFETCH(qint64, size);
    QByteArray content(size, Qt::Uninitialized);
    // i * 131 alone repeats every 256 bytes and would make all full slices equal; i / 4099 shifts
    // the pattern, so byte 0 is 0 but byte 1048576 is 255.
    for (qint64 i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + i / 4099) & 0xff);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.zip"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), size);
    file.close();

    const std::optional<QByteArray> digest = QCoro::waitFor(FileDigest::sha256(path));
    QVERIFY(digest.has_value());
    QCOMPARE(digest->toHex(), QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
  }

  void unreadableFileHasNoDigest_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << QStringLiteral("missing.zip");
    QTest::newRow("a folder") << QStringLiteral("folder");
  }

  void unreadableFileHasNoDigest() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QCOMPARE(QCoro::waitFor(FileDigest::sha256(dir.filePath(name))), std::nullopt);
  }
};

QTEST_GUILESS_MAIN(FileDigestTest)
#include "file_digest_test.moc"
