#include <signal.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "update/app_identity.h"
#include "update/https_test_server.h"

namespace {

constexpr QRgb kAccent = 0xFF0A84FF;  // the update layer's primary button
constexpr QRgb kDanger = 0xFFFF453A;  // the update layer's error text

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a program to its end; its exit code, or -1. Its output goes to the test's log.
int runTool(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = {}) {
  QProcess process;
  if (!environment.isEmpty()) process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  const bool ended = process.waitForFinished(120'000);
  const QByteArray said = process.readAll();
  if (!said.isEmpty()) qInfo().noquote() << program.section(QLatin1Char('/'), -1) << said.trimmed();
  return ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The maker's signing key for this run: a PEM file and the public key as base64.
QString makeKey(const QString& pemPath) {
  EVP_PKEY* key = nullptr;
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  EVP_PKEY_keygen_init(context);
  EVP_PKEY_keygen(context, &key);
  EVP_PKEY_CTX_free(context);
  FILE* file = std::fopen(pemPath.toLocal8Bit().constData(), "w");
  PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(file);
  QByteArray raw(32, '\0');
  size_t length = 32;
  EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &length);
  EVP_PKEY_free(key);
  return QString::fromLatin1(raw.toBase64());
}

// The process ids whose executable is this file.
QList<qint64> processesRunning(const QString& executable) {
  QList<qint64> found;
  const QString wanted = QFileInfo(executable).canonicalFilePath();
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool isNumber = false;
    const qint64 pid = entry.toLongLong(&isNumber);
    if (!isNumber) continue;
    if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == wanted) found.append(pid);
  }
  return found;
}

// Where the screen shows the card's primary button: the bottom-right-most run of the accent colour.
std::optional<QPoint> updateNowOnScreen(const QImage& screen) {
  QPoint corner(-1, -1);
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      if (screen.pixel(x, y) == kAccent && x + y > corner.x() + corner.y()) corner = QPoint(x, y);
    }
  }
  if (corner.x() < 0) return std::nullopt;
  QRect button(corner, corner);
  for (int y = std::max(0, corner.y() - 40); y <= corner.y(); ++y) {
    for (int x = std::max(0, corner.x() - 250); x <= corner.x(); ++x) {
      if (screen.pixel(x, y) == kAccent) button = button.united(QRect(x, y, 1, 1));
    }
  }
  if (button.width() < 40 || button.height() < 16) return std::nullopt;
  return button.center();
}

int countOf(const QImage& screen, QRgb colour) {
  int count = 0;
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x) count += screen.pixel(x, y) == colour ? 1 : 0;
  return count;
}

// An X server of this test's own.
class XServer final {
 public:
  XServer() {
    for (int number = 90 + static_cast<int>(QCoreApplication::applicationPid() % 50); number < 200;
         ++number) {
      if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) continue;
      m_name = QStringLiteral(":%1").arg(number);
      m_server.start(QStringLiteral("/usr/bin/Xvfb"),
                     {m_name, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1600x1000x24"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
      m_server.waitForStarted(10'000);
      QDeadlineTimer ready(10'000);
      while (!ready.hasExpired() && m_server.state() == QProcess::Running &&
             !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
        QTest::qWait(50);
      if (m_server.state() == QProcess::Running) return;
      m_server.kill();
      m_server.waitForFinished(5000);
    }
    m_name.clear();
  }
  ~XServer() {
    m_server.terminate();
    m_server.waitForFinished(5000);
  }
  QString name() const { return m_name; }

 private:
  QString m_name;
  QProcess m_server;
};

}  // namespace

// A portable copy of build 10, made by the release tool from this build and unpacked with unzip as
// a person installs it, runs as the real program under its own X server. The store (loopback HTTPS,
// its authority in the program's view of the system's certificate folder) offers build 12, made by
// the same tool and signed with a key of this run that the copy's Info.plist trusts, as the build
// setting puts it there. The test finds "Update now" on a screenshot and clicks it through the X
// server. Nothing stands in for a tool: libarchive unpacks, the signed file list is checked, the
// helper copies with cp -a and starts the new copy with setsid.
class LinuxUpdateEndToEndTest final : public QObject {
  Q_OBJECT

 private slots:
  void updateReplacesThePortableCopy_data();
  void updateReplacesThePortableCopy();
  void cleanup();

 private:
  QList<qint64> m_started;
};

void LinuxUpdateEndToEndTest::cleanup() {
  for (const qint64 pid : std::as_const(m_started)) ::kill(static_cast<pid_t>(pid), SIGTERM);
  m_started.clear();
}

void LinuxUpdateEndToEndTest::updateReplacesThePortableCopy_data() {
  QTest::addColumn<bool>("tampered");
  QTest::newRow("signed") << false;
  QTest::newRow("a file changed after signing") << true;
}

void LinuxUpdateEndToEndTest::updateReplacesThePortableCopy() {
  QFETCH(bool, tampered);
  XServer display;
  QVERIFY2(!display.name().isEmpty(), "no X server could be started (Xvfb)");
  QTemporaryDir root;
  QVERIFY(root.isValid());
  root.setAutoRemove(!qEnvironmentVariableIsSet("ORVEL_KEEP_TEST_FILES"));
  const QString tool = QStringLiteral(ORVEL_RELEASE_TOOL);
  const QString key = root.filePath(QStringLiteral("maker.pem"));
  const QString publicKey = makeKey(key);

  HttpsTestServer store;
  const QString certificates = root.filePath(QStringLiteral("certs"));
  QVERIFY(QDir().mkpath(certificates));
  QVERIFY(QFile::copy(store.certificatePath(), certificates + QStringLiteral("/store.pem")));
  QCOMPARE(runTool(QStringLiteral("/usr/bin/openssl"), {QStringLiteral("rehash"), certificates}), 0);
  const QString manifestUrl = store.url(QStringLiteral("/manifest.json")).toString();
  const QString archiveUrl = store.url(QStringLiteral("/orvel-12.zip")).toString();

  const auto bundle = [&](const QString& out, const QString& build, const QString& version) {
    return runTool(
        tool,
        {QStringLiteral("bundle"), QStringLiteral("--program"), QStringLiteral(ORVEL_PROGRAM),
         QStringLiteral("--library"), QStringLiteral(ORVEL_APP_LIBRARY), QStringLiteral("--key"), key,
         QStringLiteral("--out"), out, QStringLiteral("--build"), build, QStringLiteral("--version"), version,
         QStringLiteral("--manifest-url"), manifestUrl, QStringLiteral("--update-key"), publicKey});
  };
  const auto publish = [&](const QString& dir, const QString& seq) {
    return runTool(
        tool,
        {QStringLiteral("publish"), QStringLiteral("--app"), dir + QStringLiteral("/Orvel.app"),
         QStringLiteral("--key"), key, QStringLiteral("--archive-url"), archiveUrl, QStringLiteral("--seq"),
         seq, QStringLiteral("--out"), dir, QStringLiteral("--notes"), QStringLiteral("Faster start.")});
  };
  const QString old = root.filePath(QStringLiteral("release-10"));
  const QString next = root.filePath(QStringLiteral("release-12"));
  QCOMPARE(bundle(old, QStringLiteral("10"), QStringLiteral("1.0.0")), 0);
  QCOMPARE(publish(old, QStringLiteral("1")), 0);
  QCOMPARE(bundle(next, QStringLiteral("12"), QStringLiteral("1.1.0")), 0);
  if (tampered) {
    QFile library(next + QStringLiteral("/Orvel.app/Contents/MacOS/libApp.so.1"));
    QVERIFY(library.open(QIODevice::Append));
    library.write("planted");
  }
  QCOMPARE(publish(next, QStringLiteral("2")), 0);
  store.serve(QStringLiteral("/manifest.json"), readAll(next + QStringLiteral("/manifest.json")));
  store.serve(QStringLiteral("/orvel-12.zip"), readAll(next + QStringLiteral("/orvel-12.zip")));

  // Installed as the README says: the zip unpacked into a folder the user can write.
  const QString applications = root.filePath(QStringLiteral("Applications"));
  QVERIFY(QDir().mkpath(applications));
  QCOMPARE(
      runTool(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-q"), old + QStringLiteral("/orvel-10.zip"),
                                                 QStringLiteral("-d"), applications}),
      0);
  const QString app = applications + QStringLiteral("/Orvel.app");
  const QString executable = app + QStringLiteral("/Contents/MacOS/orvel");
  const QByteArray oldPlist = readAll(app + QStringLiteral("/Contents/Info.plist"));
  QVERIFY(oldPlist.contains("<string>10</string>"));

  const QString data = root.filePath(QStringLiteral("data"));
  const QString updateDir =
      data + QLatin1Char('/') + AppIdentity::program().bundleId + QStringLiteral("/update");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("home/.config")));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
  environment.insert(QStringLiteral("DISPLAY"), display.name());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.remove(QStringLiteral("XAUTHORITY"));
  QDir().mkpath(root.filePath(QStringLiteral("runtime")));
  QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  QProcess program;
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  // The store's authority joins the system's trusted ones for this program alone: its own mount
  // namespace sees the test's certificate folder as /etc/ssl/certs. unshare and sh exec in turn, so
  // the process is the program itself, as the helper waits for it.
  if (runTool(QStringLiteral("/usr/bin/unshare"), {QStringLiteral("-m"), QStringLiteral("/bin/true")}) != 0)
    QSKIP("this user cannot make a mount namespace (unshare -m), so no authority can be added");
  program.start(QStringLiteral("/usr/bin/unshare"),
                {QStringLiteral("-m"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                 QStringLiteral("mount --bind \"$1\" /etc/ssl/certs && exec \"$2\""), QStringLiteral("sh"),
                 certificates, executable});
  QVERIFY2(program.waitForStarted(20'000), qPrintable(program.errorString()));
  m_started.append(program.processId());

  const QString shot = root.filePath(QStringLiteral("screen.png"));
  const auto grab = [&] {
    QFile::remove(shot);
    runTool(QStringLiteral(ORVEL_SCREEN_GRAB), {shot}, environment);
    return QImage(shot);
  };
  std::optional<QPoint> button;
  QDeadlineTimer offered(90'000);
  while (!button && !offered.hasExpired() && program.state() == QProcess::Running) {
    QTest::qWait(500);
    if (store.requestCount(QStringLiteral("/manifest.json")) > 0) button = updateNowOnScreen(grab());
  }
  QVERIFY2(button, "the offer's \"Update now\" never showed");
  if (const QString keep = qEnvironmentVariable("ORVEL_SHOT_DIR"); !keep.isEmpty())
    QFile::copy(shot, keep + QStringLiteral("/linux-update-offer.png"));
  QProcessEnvironment x = environment;
  QCOMPARE(runTool(QStringLiteral("/usr/bin/xdotool"),
                   {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(button->x()),
                    QString::number(button->y()), QStringLiteral("click"), QStringLiteral("1")},
                   x),
           0);

  const QString previous = updateDir + QStringLiteral("/previous/Orvel.app");
  if (tampered) {
    // The card says why; the running copy stays and no helper ever starts.
    QImage screen;
    QDeadlineTimer refused(60'000);
    while (!refused.hasExpired() && (screen = grab(), countOf(screen, kDanger) < 20)) QTest::qWait(300);
    if (const QString keep = qEnvironmentVariable("ORVEL_SHOT_DIR"); !keep.isEmpty())
      QFile::copy(shot, keep + QStringLiteral("/linux-update-refused.png"));
    QVERIFY2(countOf(screen, kDanger) >= 20, "no error on the card");
    QCOMPARE(program.state(), QProcess::Running);
    QCOMPARE(store.requestCount(QStringLiteral("/orvel-12.zip")), 1);
    QCOMPARE(readAll(app + QStringLiteral("/Contents/Info.plist")), oldPlist);
    QVERIFY(!QFileInfo::exists(updateDir + QStringLiteral("/helper.sh")));
    QVERIFY(!QFileInfo::exists(updateDir + QStringLiteral("/helper.log")));
    QVERIFY(!QFileInfo::exists(previous));
    program.terminate();
    QVERIFY(program.waitForFinished(20'000));
    return;
  }

  QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 120'000);
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 0);
  const QString log = updateDir + QStringLiteral("/helper.log");
  QTRY_VERIFY2_WITH_TIMEOUT(readAll(log).contains("== done"), readAll(log).constData(), 60'000);
  // Build 12 is in place, and it runs: a process of the swapped-in executable, which checks the store
  // again at its start.
  QVERIFY(readAll(app + QStringLiteral("/Contents/Info.plist")).contains("<string>12</string>"));
  QCOMPARE(readAll(executable + QString()),
           readAll(next + QStringLiteral("/Orvel.app/Contents/MacOS/orvel")));
  QTRY_VERIFY_WITH_TIMEOUT(!processesRunning(executable).isEmpty(), 30'000);
  m_started.append(processesRunning(executable));
  QTRY_VERIFY_WITH_TIMEOUT(store.requestCount(QStringLiteral("/manifest.json")) >= 2, 30'000);
  QCOMPARE(readAll(previous + QStringLiteral("/Contents/Info.plist")), oldPlist);
  QCOMPARE(QDir(updateDir + QStringLiteral("/staging"))
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           QStringList());
  QCOMPARE(QDir(applications).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           QStringList{QStringLiteral("Orvel.app")});
  QCOMPARE(store.requestCount(QStringLiteral("/orvel-12.zip")), 1);
}

QTEST_GUILESS_MAIN(LinuxUpdateEndToEndTest)
#include "linux_update_end_to_end_test.moc"
