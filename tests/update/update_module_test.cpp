#include <dlfcn.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "update/test_identity.h"
#include "update/update_module.h"

namespace {

// Where the dynamic loader mapped the first file whose name ends in suffix, as the kernel lists it.
QString mappedPath(const QString& suffix) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const qsizetype slash = line.indexOf('/');
    if (slash < 0) continue;
    const QString path = QFile::decodeName(line.mid(slash));
    if (path.endsWith(suffix)) return path;
  }
  return {};
}

QString folderOf(const QString& path) {
  return path.left(path.lastIndexOf(QLatin1Char('/')));
}

}  // namespace

// The update module is opened from beside the library holding the loader (AppDev here, App in the
// program), and a missing, foreign or broken one gives a reason instead of an engine.
class UpdateModuleTest final : public QObject {
  Q_OBJECT

 private slots:
  void theFixedPathIsBesideTheLoadersOwnLibrary() {
    const QString appDev = mappedPath(QStringLiteral("/libAppDev.so"));
    QVERIFY2(!appDev.isEmpty(), "AppDev is not mapped");
    QString problem;
    const std::optional<QString> path = UpdateModule::fixedPath(&problem);
    QVERIFY2(path, qPrintable(problem));
    QCOMPARE(*path, folderOf(appDev) + QStringLiteral("/libAppUpdate.so"));
    QVERIFY(QFile::exists(*path));
  }

  // The engine made by the module answers through the interface: its identity is the one given, and
  // a change reaches the handler.
  void loadsTheModuleFromItsFixedPlace() {
    QVERIFY(mappedPath(QStringLiteral("/libAppUpdate.so")).isEmpty());
    const AppIdentity identity = testIdentity();
    UpdateModule::Loaded loaded = UpdateModule::loadFromFixedPath(identity);
    QVERIFY2(loaded.engine, qPrintable(loaded.problem));
    QVERIFY(loaded.problem.isEmpty());
    QCOMPARE(mappedPath(QStringLiteral("/libAppUpdate.so")),
             folderOf(mappedPath(QStringLiteral("/libAppDev.so"))) + QStringLiteral("/libAppUpdate.so"));
    QCOMPARE(loaded.engine->identity().header(), identity.header());
    QCOMPARE(loaded.engine->phase(), UpdatePhase::Idle);
    int changes = 0;
    loaded.engine->setChangeHandler([&changes] { ++changes; });
    QVERIFY(!loaded.engine->dismissed());
    loaded.engine->later();
    QCOMPARE(changes, 1);
    QVERIFY(loaded.engine->dismissed());
  }

  void aModuleThatCannotServeGivesAReason_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("could not be loaded");
    QTest::newRow("not a library") << QStringLiteral("garbage") << QStringLiteral("could not be loaded");
    QTest::newRow("cut short") << QStringLiteral("truncated") << QStringLiteral("could not be loaded");
    // The loader would wait on it for a writer, with the interface stopped.
    QTest::newRow("a pipe") << QStringLiteral("pipe") << QStringLiteral("could not be loaded");
    QTest::newRow("another library") << QStringLiteral("foreign")
                                     << QStringLiteral("is not one of this program");
    QTest::newRow("another version") << QStringLiteral("wrong-abi")
                                     << QStringLiteral("belongs to another version of the program");
    // A name the working folder resolves is refused, even with the module itself there.
    QTest::newRow("relative path") << QStringLiteral("relative") << QStringLiteral("is not absolute");
  }

  void aModuleThatCannotServeGivesAReason() {
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString problem;
    const QString real = *UpdateModule::fixedPath(&problem);
    QString path = dir.filePath(QStringLiteral("libAppUpdate.so"));
    if (file == QLatin1String("garbage")) {
      QFile out(path);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(QByteArray(4096, 'x'));
    } else if (file == QLatin1String("truncated")) {
      QFile in(real);
      QVERIFY(in.open(QIODevice::ReadOnly));
      QFile out(path);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(in.read(2000));
    } else if (file == QLatin1String("pipe")) {
      QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (file == QLatin1String("foreign")) {
      Dl_info info{};
      QVERIFY(dladdr(reinterpret_cast<const void*>(&QTest::currentTestFunction), &info) != 0);
      path = QFile::decodeName(info.dli_fname);
    } else if (file == QLatin1String("wrong-abi")) {
      path = QStringLiteral(WRONG_ABI_MODULE);
    } else if (file == QLatin1String("relative")) {
      QVERIFY(QFile::copy(real, path));
      path = QStringLiteral("./libAppUpdate.so");
    }
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const UpdateModule::Loaded loaded = UpdateModule::load(path, testIdentity());
    QVERIFY(QDir::setCurrent(before));
    QVERIFY(!loaded.engine);
    QVERIFY2(loaded.problem.contains(reason), qPrintable(loaded.problem));
    QVERIFY2(loaded.problem.contains(path), qPrintable(loaded.problem));
    QVERIFY(mappedPath(dir.path() + QStringLiteral("/libAppUpdate.so")).isEmpty());
  }
};

QTEST_GUILESS_MAIN(UpdateModuleTest)
#include "update_module_test.moc"
