#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "update/app_identity.h"
#include "update/https_test_server.h"
#include "update/stand_in_tools.h"
#include "update/test_signer.h"
#include "update/test_zip.h"

namespace {

using Json = nlohmann::ordered_json;

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray infoPlist(const QString& bundleId, const QString& build) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
             "<plist version=\"1.0\">\n<dict>\n"
             "  <key>CFBundleExecutable</key>\n  <string>Orvel</string>\n"
             "  <key>CFBundleIdentifier</key>\n  <string>%1</string>\n"
             "  <key>CFBundleVersion</key>\n  <string>%2</string>\n"
             "</dict>\n</plist>\n")
      .arg(bundleId, build)
      .toUtf8();
}

}  // namespace

// The whole update of an installed copy: a host program linking App starts as the program does
// from <root>/Applications/Orvel.app/Contents/MacOS, finds the offer of a signed manifest on a
// loopback HTTPS store, and its "update-now" runs download, checks, the detached /bin/sh helper
// and the exit; the helper swaps the bundles and opens the new copy. ditto, xattr, plutil,
// codesign and open exist only on macOS: here they are shell stand-ins (ditto unzips or copies,
// plutil reads an XML Info.plist, open starts the bundle's executable). Everything else is real.
class UpdateEndToEndTest final : public QObject {
  Q_OBJECT

 private slots:
  void updateReplacesTheRunningCopy_data();
  void updateReplacesTheRunningCopy();
};

void UpdateEndToEndTest::updateReplacesTheRunningCopy_data() {
  QTest::addColumn<bool>("signatureRefused");
  QTest::newRow("signed") << false;
  QTest::newRow("signature refused") << true;
}

void UpdateEndToEndTest::updateReplacesTheRunningCopy() {
  QFETCH(bool, signatureRefused);
  QTemporaryDir root;
  QVERIFY(root.isValid());
  // ORVEL_KEEP_TEST_FILES keeps the folder (with the screenshot) for a look afterwards.
  root.setAutoRemove(!qEnvironmentVariableIsSet("ORVEL_KEEP_TEST_FILES"));
  const QString bundleId = AppIdentity::program().bundleId;
  const QString ranMark = root.filePath(QStringLiteral("new-copy-ran.txt"));

  // The release: Orvel.app of build 12 whose executable records that it ran.
  QList<TestZip::Entry> entries{
      {.name = QStringLiteral("Orvel.app/")},
      {.name = QStringLiteral("Orvel.app/Contents/")},
      {.name = QStringLiteral("Orvel.app/Contents/Info.plist"),
       .data = infoPlist(bundleId, QStringLiteral("12"))},
      {.name = QStringLiteral("Orvel.app/Contents/MacOS/")},
      {.name = QStringLiteral("Orvel.app/Contents/MacOS/Orvel"),
       .data = "#!/bin/sh\nprintf 'build 12 ran\\n' >> '" + ranMark.toUtf8() + "'\n",
       .mode = 0100755},
  };
  const QByteArray archive = TestZip::build(entries);
  TestSigner signer;
  HttpsTestServer store;
  const Json release{
      {"version", "1.1.0"},
      {"build", 12},
      {"zip_url", store.url(QStringLiteral("/orvel-1.1.0.zip")).toString().toStdString()},
      {"zip_sha256", QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex().toStdString()},
      {"zip_size", archive.size()},
      {"notes", "Faster start.\nFixes."}};
  const Json payload{{"schema", 1},
                     {"seq", 1},
                     {"apps",
                      {{AppIdentity::program().id.toStdString(),
                        {{"bundle_id", bundleId.toStdString()}, {"latest", release}}}}}};
  store.serve(QStringLiteral("/orvel-1.1.0.zip"), archive);
  store.serve(QStringLiteral("/manifest.json"),
              signer.envelope(QByteArray::fromStdString(payload.dump())).toUtf8());

  // The installed copy of build 10: the host program in place of the bundle's executable.
  const QString app = root.filePath(QStringLiteral("Applications/Orvel.app"));
  const QString executable = app + QStringLiteral("/Contents/MacOS/Orvel");
  QVERIFY(QDir().mkpath(app + QStringLiteral("/Contents/MacOS")));
  QVERIFY(QFile::copy(QStringLiteral(ORVEL_UPDATE_TEST_HOST), executable));
  QVERIFY(QFile::setPermissions(executable, QFile::permissions(executable) | QFileDevice::ExeOwner));
  {
    QFile plist(app + QStringLiteral("/Contents/Info.plist"));
    QVERIFY(plist.open(QIODevice::WriteOnly));
    plist.write(infoPlist(bundleId, QStringLiteral("10")));
  }
  const QByteArray oldExecutable = readAll(executable);

  StandInTools tools;
  tools.replace(QStringLiteral("open"),
                QStringLiteral("printf '%s\\n' \"$1\" >> \"${0%/*}/opened.txt\"\n"
                               "\"$1/Contents/MacOS/Orvel\" </dev/null >/dev/null 2>&1 &\n"));
  if (signatureRefused) {
    tools.replace(QStringLiteral("codesign"),
                  QStringLiteral("echo \"$4: code object is not signed at all\" >&2\nexit 1\n"));
  }

  const QString updateDir = root.filePath(QStringLiteral("update"));
  const QString screenshot = root.filePath(QStringLiteral("offer.png"));
  QProcess host;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("home/.config")));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  host.setProcessEnvironment(environment);
  host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  host.start(executable,
             {QStringLiteral("--manifest-url"), store.url(QStringLiteral("/manifest.json")).toString(),
              QStringLiteral("--public-key"), signer.publicKeyBase64(), QStringLiteral("--authority"),
              store.certificatePath(), QStringLiteral("--tools"), tools.dir(), QStringLiteral("--update-dir"),
              updateDir, QStringLiteral("--screenshot"), screenshot});
  QVERIFY2(host.waitForStarted(20'000), qPrintable(host.errorString()));
  // The event loop keeps running (the store answers from it), and QProcess reaps the host the
  // moment it ends: a zombie would still answer the helper's "kill -0".
  QTRY_VERIFY_WITH_TIMEOUT(host.state() == QProcess::NotRunning, 150'000);
  const QString said = QString::fromUtf8(host.readAllStandardOutput());
  QVERIFY2(host.exitCode() != 3, qPrintable(QStringLiteral("no update-now to press: ") + said));

  // The offer was on screen before the press.
  QVERIFY(!QImage(screenshot).isNull());
  // The picture goes with the test's folder unless asked for (ORVEL_SHOT_DIR).
  if (const QString keep = qEnvironmentVariable("ORVEL_SHOT_DIR"); !keep.isEmpty()) {
    const QString kept =
        keep + QStringLiteral("/update-offer-") +
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')) +
        QStringLiteral(".png");
    QFile::remove(kept);
    QFile::copy(screenshot, kept);
    qInfo().noquote() << "screenshot of the offer:" << kept;
  }
  QVERIFY2(store.requestCount(QStringLiteral("/orvel-1.1.0.zip")) == 1,
           qPrintable(QStringLiteral("exit %1: %2").arg(host.exitCode()).arg(said)));
  const QString plistPath = app + QStringLiteral("/Contents/Info.plist");
  const QString previous = updateDir + QStringLiteral("/previous/Orvel.app");

  if (signatureRefused) {
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 2);
    QVERIFY2(
        said.contains(QStringLiteral("update failed: The update failed its signature check: ") + updateDir +
                      QStringLiteral("/staging/Orvel.app: code object is not signed at all")),
        qPrintable(said));
    QVERIFY(readAll(plistPath).contains("<string>10</string>"));
    QCOMPARE(readAll(executable), oldExecutable);
    QVERIFY(!QFile::exists(updateDir + QStringLiteral("/helper.log")));
    QVERIFY(!QFile::exists(previous));
    QVERIFY(tools.opened().isEmpty());
    QVERIFY(!QFile::exists(ranMark));
    return;
  }

  QCOMPARE(host.exitStatus(), QProcess::NormalExit);
  QVERIFY2(host.exitCode() == 0, qPrintable(QString::number(host.exitCode()) + QLatin1Char(' ') + said));
  const QString log = updateDir + QStringLiteral("/helper.log");
  QTRY_VERIFY2_WITH_TIMEOUT(readAll(log).contains("== done"), readAll(log).constData(), 60'000);

  QVERIFY(readAll(plistPath).contains("<key>CFBundleVersion</key>\n  <string>12</string>"));
  QVERIFY(readAll(previous + QStringLiteral("/Contents/Info.plist")).contains("<string>10</string>"));
  QCOMPARE(readAll(previous + QStringLiteral("/Contents/MacOS/Orvel")), oldExecutable);
  QCOMPARE(QDir(updateDir + QStringLiteral("/staging"))
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           QStringList());
  QCOMPARE(QDir(root.filePath(QStringLiteral("Applications")))
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           QStringList{QStringLiteral("Orvel.app")});
  QCOMPARE(tools.opened(), app + QLatin1Char('\n'));
  QTRY_COMPARE_WITH_TIMEOUT(readAll(ranMark), QByteArray("build 12 ran\n"), 30'000);
}

QTEST_GUILESS_MAIN(UpdateEndToEndTest)
#include "update_end_to_end_test.moc"
