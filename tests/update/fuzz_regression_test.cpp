#include <QDirIterator>
#include <QtTest>

#include "fuzz/fuzz_entries.h"

// Every input kept from the fuzz targets' runs goes through the same entry points again; a parser
// that crashes or throws the wrong thing ends this test the same way it ended the fuzzer.
class FuzzRegressionTest final : public QObject {
  Q_OBJECT

 private slots:
  void keptInputsStayHarmless_data() {
    QTest::addColumn<QString>("parser");
    QTest::addColumn<QString>("path");
    QDirIterator files(QStringLiteral(FUZZ_REGRESSIONS_DIR), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QFileInfo file(files.next());
      const QString parser = file.dir().dirName();
      QTest::newRow(qPrintable(parser + QLatin1Char('/') + file.fileName())) << parser << file.filePath();
    }
  }

  void keptInputsStayHarmless() {
    QFETCH(QString, parser);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray input = file.readAll();
    if (parser == QLatin1String("envelope")) {
      UpdateFuzz::envelope(input);
    } else if (parser == QLatin1String("payload")) {
      UpdateFuzz::payload(input);
    } else if (parser == QLatin1String("links")) {
      UpdateFuzz::links(input);
    } else {
      QCOMPARE(parser, QStringLiteral("directory"));
      UpdateFuzz::directory(input);
    }
  }
};

QTEST_GUILESS_MAIN(FuzzRegressionTest)
#include "fuzz_regression_test.moc"
