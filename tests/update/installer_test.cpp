#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include "update/https_test_server.h"
#include "update/installer.h"
#include "update/stand_in_tools.h"
#include "update/test_identity.h"
#include "update/test_zip.h"
#include "update/update_exception.h"
#include "update/update_location.h"
#include "update/wait_for.h"

namespace {

const QString kBundleId = testBundleId();

// The UpdateException's sentence, or "" when the task succeeded.
template <typename T>
QString failureOf(QCoro::Task<T>&& task) {
  // Other exception types pass through, so they are not mistaken for a refusal with a sentence.
  try {
    WaitFor::result(std::move(task));
  } catch (const UpdateException& e) {
    return e.message();
  }
  return {};
}

// Describes the archive truthfully: size and checksum come from the bytes passed in, so a test
// that wants a mismatch must change the result or serve something else. Build 12 is what the tests
// later meet in the file name orvel-12.zip and in the bundle's version.
Release releaseFor(const QByteArray& archive, const QUrl& url) {
  return Release{
      .version = QStringLiteral("1.2.0"),
      .build = 12,
      .zipUrl = url.toString(),
      .zipSha256 = QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex()),
      .zipSize = archive.size(),
      .notes = {}};
}

// The bundle id can be set apart from the release, which lets a test make the entry disagree with
// the unpacked app.
AppEntry entryFor(const Release& release, const QString& bundleId = kBundleId) {
  return AppEntry{.bundleId = bundleId, .latest = release, .minimum = std::nullopt, .withdrawn = {}};
}

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot it is named after, and init runs again before each row of that table.
class InstallerTest final : public QObject {
  Q_OBJECT

 private slots:
  // Replacing the pointers destroys the previous row's folder and tools, so files from one row
  // cannot reach the next. The server's responses and counts are not reset here.
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_tools = std::make_unique<StandInTools>();
  }

  void downloadKeepsAVerifiedArchive() {
    const QByteArray archive = TestZip::build(TestZip::bundle(QStringLiteral("Orvel.app"), kBundleId, "12"));
    m_server.serve(QStringLiteral("/good.zip"), archive);
    QList<QPair<qint64, qint64>> progress;
    const Release release = releaseFor(archive, m_server.url(QStringLiteral("/good.zip")));
    const QString path =
        WaitFor::result(installer().download(release, [&progress](qint64 received, qint64 announced) {
          progress.append({received, announced});
        }));
    QCOMPARE(path, updateDir() + QStringLiteral("/orvel-12.zip"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), archive);
    // The download is written under the .part name and takes its final name at the end, so a
    // leftover .part would mean the last step did not happen.
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    QVERIFY(!progress.isEmpty());
    // The last report must show the full size on both sides, otherwise a progress bar would stop
    // short of its end.
    QCOMPARE(progress.last(), qMakePair(qint64(archive.size()), qint64(archive.size())));
  }

  void downloadFailures_data() {
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("announcedSize");  // 0: the served size
    QTest::addColumn<bool>("wrongChecksum");
    QTest::addColumn<QString>("message");
    const QByteArray body(5000, 'z');
    // The server sends 5001 bytes and announces 5001 in its own header, while the release says
    // 5000. The checksum is taken from the served bytes, so the size is the one thing at odds.
    QTest::newRow("one byte over") << body + "!" << 200 << qint64(body.size()) << false
                                   << QStringLiteral(
                                          "The download is larger than announced; it was stopped.");
    // Here 4999 bytes arrive and the connection ends in good order, so the missing byte shows only
    // against the size in the release.
    QTest::newRow("one byte under") << body.left(body.size() - 1) << 200 << qint64(body.size()) << false
                                    << QStringLiteral("The download is incomplete (4999 of 5000 bytes).");
    QTest::newRow("checksum mismatch")
        << body << 200 << qint64(0) << true
        << QStringLiteral("The download does not match its checksum; it was discarded.");
    QTest::newRow("not found") << body << 404 << qint64(0) << false
                               << QStringLiteral("The update server answered 404.");
    // The response carries no Location header; the status by itself must bring the refusal.
    QTest::newRow("a redirect") << body << 302 << qint64(0) << false
                                << QStringLiteral(
                                       "The update server answered 302, a redirect to another address; "
                                       "redirects are not followed.");
  }

  void downloadFailures() {
    QFETCH(QByteArray, served);
    QFETCH(int, status);
    QFETCH(qint64, announcedSize);
    QFETCH(bool, wrongChecksum);
    QFETCH(QString, message);
    // The row's name becomes its address, for example "one byte over" gives /one-byte-over.zip, so
    // rows do not share a response on the long-lived server.
    const QString path =
        QStringLiteral("/%1.zip").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    m_server.serve(path, served, status);
    Release release = releaseFor(served, m_server.url(path));
    if (announcedSize) release.zipSize = announcedSize;
    // A SHA-256 digest is 64 hex digits, so this value has the right form and it is the comparison
    // that fails.
    if (wrongChecksum) release.zipSha256 = QString(64, QLatin1Char('0'));
    // A leftover from an earlier attempt must not count towards this one.
    QVERIFY(QDir().mkpath(updateDir()));
    // These nine bytes sit under the very name the download writes to. If they were kept, the "one
    // byte under" row would hold 5008 bytes instead of 4999 and its message would change.
    QFile leftover(updateDir() + QStringLiteral("/orvel-12.zip.part"));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write("old bytes");
    leftover.close();

    QCOMPARE(failureOf(installer().download(release, {})), message);
    QVERIFY(!QFile::exists(updateDir() + QStringLiteral("/orvel-12.zip")));
    // The other rows say nothing about the .part file; here the message promises that the download
    // was discarded, so the file must be gone.
    if (wrongChecksum) QVERIFY(!QFile::exists(updateDir() + QStringLiteral("/orvel-12.zip.part")));
  }

  void downloadStopsWhenTheServerGoesQuiet() {
    // Status 0 makes the server read the request and stay silent. The connection therefore
    // succeeds, and with 5 s allowed for connecting and for the whole download, a 300 ms limit is
    // the first to run out.
    m_server.serve(QStringLiteral("/quiet.zip"), {}, 0);
    Installer quick({.identity = testIdentity(),
                     .updateDir = updateDir(),
                     .tools = m_tools->paths(),
                     .network = &m_network,
                     .processId = 0,
                     .helperWaitTicks = 600,
                     .limits = {.connect = std::chrono::seconds(5),
                                .headers = std::chrono::milliseconds(300),
                                .betweenChunks = std::chrono::milliseconds(300),
                                .overall = std::chrono::seconds(5)},
                     .slowestRate = Installer::kSlowestRate});
    QCOMPARE(failureOf(quick.download(releaseFor("x", m_server.url(QStringLiteral("/quiet.zip"))), {})),
             QStringLiteral("The update server did not answer in time."));
  }

  // Every byte arrives well within the limit between chunks, so only an overall deadline ends it.
  void downloadFromADrippingServerEndsAtItsDeadline() {
    // At one byte per 50 ms, 200 bytes take about 10 s. Each gap is far below the 1 s limit
    // between chunks, while the total is far above the 700 ms overall limit.
    const QByteArray body(200, 'z');
    m_server.serveDripping(QStringLiteral("/drip.zip"), body, std::chrono::milliseconds(50));
    // The deadline grows with the archive's size, so the rate is set very high: 200 bytes at
    // 1,000,000 per second add up to 0.2 ms and cannot stretch the 700 ms.
    Installer quick({.identity = testIdentity(),
                     .updateDir = updateDir(),
                     .tools = m_tools->paths(),
                     .network = &m_network,
                     .processId = 0,
                     .helperWaitTicks = 600,
                     .limits = {.connect = std::chrono::seconds(5),
                                .headers = std::chrono::seconds(5),
                                .betweenChunks = std::chrono::seconds(1),
                                .overall = std::chrono::milliseconds(700)},
                     .slowestRate = 1'000'000});
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(failureOf(quick.download(releaseFor(body, m_server.url(QStringLiteral("/drip.zip"))), {})),
             QStringLiteral("The update server did not answer in time."));
    // The whole body would need about 10 s, so ending within 5 s shows that the deadline cut it
    // off, with room left for a slow machine.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
  }

  // The deadline is the time the archive takes at the slowest accepted rate, held between 600 s
  // and one day. The 100 MiB row fixes that rate: 104,857,600 bytes in 1600 s is 65,536 bytes per
  // second, at which 5,000,000 bytes need about 76 s and so fall under the floor.
  void downloadDeadlineGrowsWithTheArchive_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("small: the floor") << qint64(5'000'000) << qint64(600);
    // The size at which the rate and the floor give the same answer, so an error at the boundary
    // would show here.
    QTest::newRow("at the floor") << qint64(600) * Installer::kSlowestRate << qint64(600);
    QTest::newRow("100 MiB") << qint64(100) * 1024 * 1024 << qint64(1600);
    // A size this large would overflow any step that multiplied it, so the row tests the
    // arithmetic as well as the upper bound.
    QTest::newRow("absurd: a day") << std::numeric_limits<qint64>::max() << qint64(24 * 3600);
  }

  void downloadDeadlineGrowsWithTheArchive() {
    QFETCH(qint64, size);
    QFETCH(qint64, seconds);
    QCOMPARE(std::chrono::duration_cast<std::chrono::seconds>(installer().downloadDeadline(size)).count(),
             seconds);
  }

  // In a child whose files may not grow past a limit: a write that fails is a failed update, and
  // nothing cut short is kept or run.
  void fileSizeLimitFailsTheStep_data() {
    // Both limits lie below what the step has to write. The download fails half-way, at 6000 of
    // 12,000 bytes, with part of the file already on disk; the hand-off row holds only while the
    // helper script is longer than 1000 bytes.
    QTest::addColumn<QString>("step");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("reason");
    QTest::newRow("hand-off") << QStringLiteral("handoff") << qint64(1000)
                              << QStringLiteral("the update helper could not be written (");
    QTest::newRow("download") << QStringLiteral("download") << qint64(6000)
                              << QStringLiteral("the download could not be written (");
  }

  void fileSizeLimitFailsTheStep() {
    QFETCH(QString, step);
    QFETCH(qint64, limit);
    QFETCH(QString, reason);
    const QString current = m_dir->filePath(QStringLiteral("Apps/Orvel.app"));
    const QString staged = m_dir->filePath(QStringLiteral("staging/Orvel.app"));
    // "10" and "12" stand for the installed and the new app, so the last check can tell which of
    // them is in place.
    writeFile(current + QStringLiteral("/Contents/Info.plist"), "10");
    writeFile(staged + QStringLiteral("/Contents/Info.plist"), "12");
    const QByteArray archive(12'000, 'z');
    m_server.serve(QStringLiteral("/limit.zip"), archive);
    const Release release = releaseFor(archive, m_server.url(QStringLiteral("/limit.zip")));
    // Options come first, then the step and the update folder, then the step's own arguments. The
    // child does not share this process's TLS defaults, so it has to be given the certificate to
    // trust.
    QStringList arguments{QStringLiteral("--fsize"),
                          QString::number(limit),
                          QStringLiteral("--trust"),
                          m_server.certificatePath(),
                          step,
                          updateDir()};
    if (step == QLatin1String("handoff"))
      arguments << m_tools->dir() << current << staged;
    else
      arguments << release.zipUrl << release.zipSha256 << QString::number(release.zipSize);
    QProcess probe;
    probe.start(QStringLiteral(UPDATE_PROBE_PATH), arguments);
    // The server lives in this process and must answer the child while it runs. This wait keeps
    // the event loop turning; a blocking waitForFinished would leave the child's download without
    // a reply.
    QTRY_COMPARE_WITH_TIMEOUT(probe.state(), QProcess::NotRunning, 30000);
    const QString said = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    // The text inside the brackets depends on the system, so the fixed start and end are compared
    // and the whole answer is printed on failure.
    QVERIFY2(said.startsWith(QStringLiteral("failed: The update failed: ") + reason) &&
                 said.endsWith(QStringLiteral(").")),
             qPrintable(said));
    QVERIFY(!QFile::exists(updateDir() + QStringLiteral("/orvel-12.zip")));
    QVERIFY(!QFile::exists(updateDir() + QStringLiteral("/helper.sh")));
    // Whatever failed, the installed app must still be the old one.
    QCOMPARE(readAll(current + QStringLiteral("/Contents/Info.plist")), QByteArray("10"));
  }

  void downloadRefusesAnInsecureAddressBeforeTheNetwork() {
    // The server and its counts outlive single tests, so the total is compared with its earlier
    // value and not with zero.
    const int before = m_server.totalRequests();
    QUrl http = m_server.url(QStringLiteral("/good.zip"));
    http.setScheme(QStringLiteral("http"));
    QCOMPARE(failureOf(installer().download(releaseFor("x", http), {})),
             QStringLiteral("The update address is not a secure web address."));
    QCOMPARE(m_server.totalRequests(), before);
  }

  void downloadReportsAnUnreachableServer() {
    const QString message =
        failureOf(installer().download(releaseFor("x", HttpsTestServer::closedUrl("/a.zip")), {}));
    // The opening takes 32 characters and the closing bracket and full stop 2 more, so a length
    // above 36 shows that at least three characters of reason stand between them.
    QVERIFY2(message.startsWith(QStringLiteral("Cannot reach the update server (")) &&
                 message.endsWith(").") && message.size() > 36,
             qPrintable(message));
  }

  void unpackFindsTheOneBundle() {
    auto entries = TestZip::bundle(QStringLiteral("Orvel.app"), kBundleId, "12");
    // A loose file and a folder without the .app ending may lie beside the bundle; neither counts
    // as an app.
    entries.append({.name = QStringLiteral("README.txt"), .data = "read me", .link = false});
    entries.append({.name = QStringLiteral("Extras/"), .data = {}, .link = false});
    // A link may point upwards as long as it stays inside: from Orvel.app/Contents/Frameworks,
    // ".." is Orvel.app/Contents.
    entries.append(
        {.name = QStringLiteral("Orvel.app/Contents/Frameworks/Current"), .data = "..", .link = true});
    const QString archive = writeArchive(entries);
    const QString app = WaitFor::result(installer().unpack(archive));
    QCOMPARE(app, installer().stagingDir() + QStringLiteral("/Orvel.app"));
    QVERIFY(QFile::exists(app + QStringLiteral("/Contents/Info.plist")));
    // A second unpack starts from an empty staging folder.
    QFile stale(installer().stagingDir() + QStringLiteral("/Stale.app/x"));
    // This makes the folder and not the file. If it survived, staging would hold two .app folders
    // and the second unpack could no longer find exactly one.
    QVERIFY(QDir().mkpath(QFileInfo(stale).path()));
    QCOMPARE(WaitFor::result(installer().unpack(archive)), app);
  }

  void unpackRefusals_data() {
    using Entries = QList<TestZip::Entry>;
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("message");
    const Entries bundle = TestZip::bundle(QStringLiteral("Orvel.app"), kBundleId, "12");
    const QString exactlyOne = QStringLiteral("The update does not contain exactly one app.");
    // The message repeats the entry's name just as the archive spells it, not a resolved path.
    const auto outside = [](const QString& name) {
      return QStringLiteral("The update failed: the archive has an entry outside its folder (%1).").arg(name);
    };
    QTest::newRow("two bundles") << bundle + TestZip::bundle(QStringLiteral("Other.app"), kBundleId, "12")
                                 << exactlyOne;
    QTest::newRow("no bundle") << Entries{{.name = QStringLiteral("Orvel/Contents/Info.plist"),
                                           .data = "x",
                                           .link = false}}
                               << exactlyOne;
    // The link has the right name and leads to a real folder in the archive, but a link is not
    // accepted as the app.
    QTest::newRow("bundle only as a link")
        << Entries{{.name = QStringLiteral("Real/"), .data = {}, .link = false},
                   {.name = QStringLiteral("Orvel.app"), .data = "Real", .link = true}}
        << exactlyOne;
    // "Orvel.app/.." is the folder being unpacked into, and the second ".." climbs one level out
    // of it.
    QTest::newRow("dot-dot entry") << bundle + Entries{{.name = QStringLiteral("Orvel.app/../../escaped.txt"),
                                                        .data = "x",
                                                        .link = false}}
                                   << outside(QStringLiteral("Orvel.app/../../escaped.txt"));
    QTest::newRow("absolute entry") << bundle + Entries{{.name = QStringLiteral("/tmp/escaped.txt"),
                                                         .data = "x",
                                                         .link = false}}
                                    << outside(QStringLiteral("/tmp/escaped.txt"));
    // The file's name looks harmless on its own; it is the link before it that would carry the
    // write to /tmp. The refusal names the file and not the link, although the "absolute link" row
    // shows that such a link is refused by itself too.
    QTest::newRow("write through a link")
        << bundle +
               Entries{
                   {.name = QStringLiteral("Orvel.app/Contents/Out"), .data = "/tmp", .link = true},
                   {.name = QStringLiteral("Orvel.app/Contents/Out/escaped.txt"), .data = "x", .link = false}}
        << outside(QStringLiteral("Orvel.app/Contents/Out/escaped.txt"));
    // The target counts from the link's own folder, Orvel.app/Contents: the first two steps up
    // reach the unpacking folder and the other two leave it.
    QTest::newRow("link pointing out") << bundle + Entries{{.name = QStringLiteral("Orvel.app/Contents/Out"),
                                                            .data = "../../../..",
                                                            .link = true}}
                                       << outside(QStringLiteral("Orvel.app/Contents/Out"));
    QTest::newRow("absolute link") << bundle + Entries{{.name = QStringLiteral("Orvel.app/Contents/Etc"),
                                                        .data = "/etc",
                                                        .link = true}}
                                   << outside(QStringLiteral("Orvel.app/Contents/Etc"));
  }

  void unpackRefusals() {
    QFETCH(QList<TestZip::Entry>, entries);
    QFETCH(QString, message);
    const QString archive = writeArchive(entries);
    QCOMPARE(failureOf(installer().unpack(archive)), message);
    // The sentence alone would not show whether something was written before the refusal, so the
    // test's root and the update folder are searched for the escaped file.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("escaped.txt"))));
    QVERIFY(!QFile::exists(updateDir() + QStringLiteral("/escaped.txt")));
  }

  void unpackReportsTheToolsFirstErrorLine() {
    m_tools->replace(QStringLiteral("ditto"),
                     QStringLiteral("printf '  bad archive\\nsecond line\\n' >&2; exit 9\n"));
    const QString archive = writeArchive(TestZip::bundle(QStringLiteral("Orvel.app"), kBundleId, "12"));
    QCOMPARE(failureOf(installer().unpack(archive)),
             QStringLiteral("The update could not be unpacked: bad archive"));
  }

  // Each failing row departs from the good one in a single column, so the message can be put down
  // to that column. An empty message stands for success, as failureOf returns it.
  void checkTheUnpackedBundle_data() {
    QTest::addColumn<QString>("plistId");
    QTest::addColumn<QString>("entryId");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("codeSigned");
    QTest::addColumn<QString>("message");
    QTest::newRow("good") << kBundleId << kBundleId << "12" << true << QString();
    QTest::newRow("another app")
        << QStringLiteral("test.other.app") << kBundleId << "12" << true
        << QStringLiteral("The update is for another app (test.other.app), not %1.").arg(kBundleId);
    QTest::newRow("entry names another app")
        << kBundleId << QStringLiteral("test.other.app") << "12" << true
        << QStringLiteral("The update is for another app (%1), not %1.").arg(kBundleId);
    // The version is matched strictly against the announced build: "12.0" is refused although it
    // has the same value as 12.
    QTest::newRow("version 12.0") << kBundleId << kBundleId << "12.0" << true
                                  << QStringLiteral("The update is build 12.0, not the announced build 12.");
    QTest::newRow("unsigned") << kBundleId << kBundleId << "12" << false
                              << QStringLiteral(
                                     "The update failed its signature check: code object is not signed");
  }

  void checkTheUnpackedBundle() {
    QFETCH(QString, plistId);
    QFETCH(QString, entryId);
    QFETCH(QString, version);
    QFETCH(bool, codeSigned);
    QFETCH(QString, message);
    if (!codeSigned)
      m_tools->replace(QStringLiteral("codesign"),
                       QStringLiteral("echo 'code object is not signed' >&2; echo detail >&2; exit 1\n"));
    const QString app = WaitFor::result(
        installer().unpack(writeArchive(TestZip::bundle(QStringLiteral("Orvel.app"), plistId, version))));
    // The address merely fills the field; nothing is downloaded in this test.
    Release release = releaseFor("x", QUrl(QStringLiteral("https://example.test/a.zip")));
    QCOMPARE(failureOf(installer().check(app, entryFor(release, entryId), release)), message);
  }

  void checkNamesAMissingKey() {
    // The property list is there but holds no keys, so the message has to name the missing key and
    // not a missing file. The identifier is the first one reported.
    const QString app = WaitFor::result(
        installer().unpack(writeArchive({{.name = QStringLiteral("Orvel.app/Contents/Info.plist"),
                                          .data = "<plist></plist>",
                                          .link = false}})));
    const Release release = releaseFor("x", QUrl(QStringLiteral("https://example.test/a.zip")));
    QCOMPARE(failureOf(installer().check(app, entryFor(release), release)),
             QStringLiteral("The update has no CFBundleIdentifier."));
  }

  void locationRule_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("appPath");  // "" for none
    QTest::addColumn<QString>("problem");  // "" for none
    const QString notBundle =
        QStringLiteral("This copy of Orvel is not running from an app bundle, so it cannot update itself.");
    const QString move = QStringLiteral("Move Orvel to Applications first, then open it from there.");
    // This table is built once, before init runs for its first row, so it cannot use m_dir, which
    // init replaces for each row. m_locationDir keeps one path throughout.
    const QString writable = m_locationDir.path();
    QTest::newRow("linux build") << QStringLiteral("/usr/bin/orvel") << QString() << notBundle;
    QTest::newRow("no Contents") << QStringLiteral("/Applications/Orvel.app/MacOS/Orvel") << QString()
                                 << notBundle;
    // The path must go on below Contents; a path that stops there does not count as an executable
    // inside a bundle.
    QTest::newRow("nothing after Contents")
        << QStringLiteral("/Applications/Orvel.app/Contents") << QString() << notBundle;
    QTest::newRow("disk image") << QStringLiteral("/Volumes/Orvel/Orvel.app/Contents/MacOS/Orvel")
                                << QStringLiteral("/Volumes/Orvel/Orvel.app") << move;
    QTest::newRow("translocated")
        << QStringLiteral("/private/var/folders/x/AppTranslocation/ABC/d/Orvel.app/Contents/MacOS/Orvel")
        << QStringLiteral("/private/var/folders/x/AppTranslocation/ABC/d/Orvel.app") << move;
    // With two .app folders in the path, the one directly above Contents is the app. The folder
    // that must be writable is then Outer.app, which the test creates.
    QTest::newRow("nested app, the last counts")
        << writable + QStringLiteral("/Outer.app/Inner.app/Contents/MacOS/x")
        << writable + QStringLiteral("/Outer.app/Inner.app") << QString();
    QTest::newRow("writable folder") << writable + QStringLiteral("/Orvel.app/Contents/MacOS/Orvel")
                                     << writable + QStringLiteral("/Orvel.app") << QString();
    // The app's path is still worked out from the text alone; it is the location check that
    // objects, since the folder around the app does not exist.
    QTest::newRow("missing folder") << writable + QStringLiteral("/gone/Orvel.app/Contents/MacOS/Orvel")
                                    << writable + QStringLiteral("/gone/Orvel.app") << move;
  }

  void locationRule() {
    QFETCH(QString, executable);
    QFETCH(QString, appPath);
    QFETCH(QString, problem);
    // The nested row needs this folder to exist for its write check. On later rows mkpath finds it
    // there and succeeds all the same.
    QDir().mkpath(m_locationDir.filePath(QStringLiteral("Outer.app")));
    const auto found = UpdateLocation::appPathFromExecutable(executable);
    // An absent value is turned into an empty string, so the table can write "none" as "" for both
    // the path and the problem.
    QCOMPARE(found.value_or(QString()), appPath);
    QCOMPARE(UpdateLocation::installLocationProblem(found, QStringLiteral("Orvel"), 4242).value_or(QString()),
             problem);
    // Trying the folder must leave no file behind, and hidden files are listed too so that one
    // starting with a dot would be noticed.
    QVERIFY(QDir(m_locationDir.path()).entryList(QDir::Hidden | QDir::Files).isEmpty());
  }

  void locationRuleProbesWritePermission() {
    // Permission bits do not hold root back, so the folder below would still be writable and the
    // expected refusal would not come.
    if (::geteuid() == 0) QSKIP("root may write anywhere");
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QCOMPARE(UpdateLocation::installLocationProblem(dir.path() + QStringLiteral("/Orvel.app"),
                                                    QStringLiteral("Orvel"), 1),
             QStringLiteral("Move Orvel to Applications first, then open it from there."));
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // The update folder follows the platform's per-user data folder. "-" leaves a variable unset.
  void updateDirFollowsTheDataHome_data() {
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("dataHome");
    QTest::addColumn<QString>("expected");
#ifdef Q_OS_MACOS
    // On macOS the folder follows HOME, and the data-home variable is set here to show that it has
    // no effect.
    QTest::newRow("home") << QStringLiteral("/Users/op") << QStringLiteral("/x")
                          << QStringLiteral("/Users/op/Library/Application Support/test.varnet.orvel/update");
    QTest::newRow("no home") << QStringLiteral("-") << QStringLiteral("-")
                             << QStringLiteral("/Library/Application Support/test.varnet.orvel/update");
#else
    // An unset, empty or relative data home gives this same folder; an absolute one is used. The
    // expected paths spell out the bundle id, so they have to change together with testBundleId.
    const QString fallback = QStringLiteral("/home/op/.local/share/test.varnet.orvel/update");
    QTest::newRow("unset") << QStringLiteral("/home/op") << QStringLiteral("-") << fallback;
    QTest::newRow("empty") << QStringLiteral("/home/op") << QString() << fallback;
    QTest::newRow("relative") << QStringLiteral("/home/op") << QStringLiteral("data") << fallback;
    QTest::newRow("dot relative") << QStringLiteral("/home/op") << QStringLiteral("./data") << fallback;
    QTest::newRow("absolute") << QStringLiteral("/home/op") << QStringLiteral("/srv/op-data")
                              << QStringLiteral("/srv/op-data/test.varnet.orvel/update");
    // The slash at the end must not be doubled in the result.
    QTest::newRow("trailing slash") << QStringLiteral("/home/op") << QStringLiteral("/srv/op-data/")
                                    << QStringLiteral("/srv/op-data/test.varnet.orvel/update");
    QTest::newRow("no home, no data home") << QStringLiteral("-") << QStringLiteral("-")
                                           << QStringLiteral("/.local/share/test.varnet.orvel/update");
#endif
  }

  void updateDirFollowsTheDataHome() {
    QFETCH(QString, home);
    QFETCH(QString, dataHome);
    QFETCH(QString, expected);
    // The dash is needed because an empty string is a case of its own: the "empty" row sets the
    // variable to nothing, while the "unset" row removes it.
    const auto setOrUnset = [](const char* name, const QString& value) {
      if (value == QLatin1String("-"))
        qunsetenv(name);
      else
        qputenv(name, value.toUtf8());
    };
    const QByteArray savedHome = qgetenv("HOME");
    // qgetenv returns an empty value both for an unset and for an empty variable, so a separate
    // flag records which it was.
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    setOrUnset("HOME", home);
    setOrUnset("XDG_DATA_HOME", dataHome);
    const QString dir = UpdateLocation::updateDirFor(kBundleId);
    // The environment is put back before the comparison. A failing QCOMPARE returns from the
    // function at once, and the changed HOME would then reach the tests that follow.
    qputenv("HOME", savedHome);
    if (hadDataHome)
      qputenv("XDG_DATA_HOME", savedDataHome);
    else
      qunsetenv("XDG_DATA_HOME");
    QCOMPARE(dir, expected);
  }

  // Failures without a sentence of their own read "The update failed: " and a short reason.
  void unwordedFailuresSayTheUpdateFailed_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>(
        "blocker");  // a folder made where the step writes; "." the update folder as a file
    QTest::addColumn<QString>("reason");
    // The update folder's own path is taken by a plain file, so the folder cannot be created.
    QTest::newRow("update folder not created")
        << QStringLiteral("download") << QStringLiteral(".") << QStringLiteral("the update folder ");
    QTest::newRow("download not written") << QStringLiteral("download") << QStringLiteral("orvel-12.zip.part")
                                          << QStringLiteral("the download could not be written (");
    // The bytes arrive and are written under the .part name; the folder sitting at the final name
    // makes the last move fail.
    QTest::newRow("download not moved") << QStringLiteral("download") << QStringLiteral("orvel-12.zip")
                                        << QStringLiteral("the download could not be moved into place");
    QTest::newRow("archive unreadable")
        << QStringLiteral("unpack") << QString() << QStringLiteral("the archive is not readable");
    QTest::newRow("helper not written") << QStringLiteral("handOff") << QStringLiteral("helper.sh")
                                        << QStringLiteral("the update helper could not be written (");
    QTest::newRow("helper not started")
        << QStringLiteral("start") << QString() << QStringLiteral("the update helper could not be started (");
  }

  void unwordedFailuresSayTheUpdateFailed() {
    QFETCH(QString, step);
    QFETCH(QString, blocker);
    QFETCH(QString, reason);
    if (blocker == QLatin1String(".")) {
      writeFile(updateDir(), "a file");
    } else if (!blocker.isEmpty()) {
      // Writing a file called "inside" makes the blocker a folder that is not empty. It can
      // neither be opened for writing as a file nor be replaced by a rename.
      writeFile(updateDir() + QLatin1Char('/') + blocker + QStringLiteral("/inside"), "x");
    }
    const QByteArray archive("zip bytes");
    m_server.serve(QStringLiteral("/sentences.zip"), archive);
    const QString current = m_dir->filePath(QStringLiteral("Apps/Orvel.app"));
    QString message;
    if (step == QLatin1String("download")) {
      message = failureOf(
          installer().download(releaseFor(archive, m_server.url(QStringLiteral("/sentences.zip"))), {}));
    } else if (step == QLatin1String("unpack")) {
      writeFile(m_dir->filePath(QStringLiteral("not.zip")), "not a zip at all");
      message = failureOf(installer().unpack(m_dir->filePath(QStringLiteral("not.zip"))));
    } else {
      Installer handing = installer(StandInTools::finishedProcessId());
      if (step == QLatin1String("start")) {
        ToolPaths tools = m_tools->paths();
        // The script itself can still be written, since the update folder is free; what fails is
        // starting it with a shell that does not exist.
        tools.sh = m_dir->filePath(QStringLiteral("no-such-shell"));
        handing = Installer({.identity = testIdentity(),
                             .updateDir = updateDir(),
                             .tools = tools,
                             .network = &m_network,
                             .processId = StandInTools::finishedProcessId(),
                             .helperWaitTicks = 600,
                             .limits = Installer::kDownloadLimits,
                             .slowestRate = Installer::kSlowestRate});
      }
      message = failureOf(handing.handOff(current, m_dir->filePath(QStringLiteral("staging/Orvel.app"))));
    }
    QVERIFY2(message.startsWith(QStringLiteral("The update failed: ") + reason) &&
                 message.endsWith(QLatin1Char('.')),
             qPrintable(message));
  }

  // On a disk of its own (a 1 MiB tmpfs in the probe's own mount namespace), through both unpackers:
  // an archive that declares more than fits is refused before a byte is written, and one whose
  // entries unpack to more than they declare stops at the declared total. The disk ends as free as
  // it began.
  void smallDiskStaysFree_data() {
    QTest::addColumn<QList<TestZip::Entry>>("entries");
    QTest::addColumn<QString>("tools");    // "libarchive", "ditto", or "libarchive alone" (no checks first)
    QTest::addColumn<QString>("message");  // the start of the probe's answer
    QList<TestZip::Entry> honest = TestZip::bundle(QStringLiteral("Orvel.app"), kBundleId, "12");
    // No declared size is given, so the entry declares its true 3,000,000 bytes, nearly three
    // times the 1,048,576 the disk holds.
    honest.append({.name = QStringLiteral("Orvel.app/Contents/big.bin"), .data = QByteArray(3'000'000, 'b')});
    QList<TestZip::Entry> lying = TestZip::bundle(QStringLiteral("Orvel.app"), kBundleId, "12");
    // This entry declares 1000 bytes and unpacks to 3,000,000. The declared total fits on the
    // disk, so the check before writing passes and the excess has to be caught during unpacking.
    lying.append({.name = QStringLiteral("Orvel.app/Contents/big.bin"),
                  .data = QByteArray(3'000'000, 'b'),
                  .declaredSize = 1000});
    // The message quotes the declared total, so it is added up here in the same way: a negative
    // declared size means the entry's real length, and big.bin counts as 1000.
    qint64 declared = 0;
    for (const auto& entry : lying)
      declared += entry.declaredSize < 0 ? entry.data.size() : entry.declaredSize;
    const QString noRoom = QStringLiteral("failed: There is not enough free space to unpack the update (");
    const QString overDeclared =
        QStringLiteral("failed: The update could not be unpacked: the archive unpacks to more than %1 bytes")
            .arg(declared);
    QTest::newRow("more than fits, libarchive") << honest << QStringLiteral("libarchive") << noRoom;
    QTest::newRow("more than fits, ditto") << honest << QStringLiteral("ditto") << noRoom;
    QTest::newRow("more than declared, libarchive") << lying << QStringLiteral("libarchive") << overDeclared;
    QTest::newRow("more than declared, ditto") << lying << QStringLiteral("ditto") << overDeclared;
    // Whatever the checks before it, a write the full disk refuses fails the unpacking.
    QTest::newRow("the disk fills, libarchive alone")
        << honest << QStringLiteral("libarchive alone")
        << QStringLiteral("failed: Orvel.app/Contents/big.bin could not be written (");
  }

  void smallDiskStaysFree() {
    QFETCH(QList<TestZip::Entry>, entries);
    QFETCH(QString, tools);
    QFETCH(QString, message);
    // A trial run of unshare, which must become root in a namespace of its own to mount a disk.
    // The result is also not zero when the command is missing, so the test is skipped there too.
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
      QSKIP("no mount namespace for a small disk of the test's own");
    const QString disk = m_dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    const QString archive = writeArchive(entries);
    QProcess probe;
    const bool alone = tools == QLatin1String("libarchive alone");
    // $1 is the mount point, $2 the probe, $3 its mode, $4 the archive and $5 the tools.
    // ${5:+"$5"} drops an empty fifth argument, so the probe is not handed a blank one in
    // "unpack-only" mode. The mount belongs to the namespace and goes away with it.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=1m tmpfs \"$1\" && exec \"$2\" \"$3\" \"$1/update\" \"$4\" ${5:+\"$5\"}");
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                 QStringLiteral("sh"), disk, QStringLiteral(UPDATE_PROBE_PATH),
                 alone ? QStringLiteral("unpack-only") : QStringLiteral("unpack"), archive,
                 alone                             ? QString()
                 : tools == QLatin1String("ditto") ? m_tools->dir()
                                                   : QStringLiteral("-")});
    // A blocking wait will do here, as the probe needs nothing from the server in this process.
    QVERIFY(probe.waitForFinished(60'000));
    const QStringList said =
        QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    // The probe prints two lines, the free space and then its answer. More or fewer lines count as
    // a failure, and the joined output is shown.
    QVERIFY2(said.size() == 2 && said.last().startsWith(message), qPrintable(said.join(QLatin1Char('|'))));
    // Alone, libarchive leaves what it wrote for the installer to clear.
    if (!alone) QCOMPARE(said.first(), QStringLiteral("free: 1048576"));
  }

  // The steps that wait on the disk (the download's writes and its fsync, the walk over the unpacked
  // links) run on workers; the UI thread only hears their answers.
  void diskStepsRunOffTheUiThread() {
    const QByteArray archive = TestZip::build(TestZip::bundle(QStringLiteral("Orvel.app"), kBundleId, "12"));
    m_server.serve(QStringLiteral("/good.zip"), archive);
    // The callback may run on several threads, so the list is guarded. Mutex and list are declared
    // before the Installer that holds references to them, and so outlive it.
    QMutex mutex;
    QStringList steps;
    QThread* const uiThread = QThread::currentThread();
    Installer steady = installer(0, [&](const char* step) {
      const QMutexLocker lock(&mutex);
      steps.append(QLatin1String(step) + (QThread::currentThread() == uiThread ? " on the UI thread" : ""));
    });
    const QString path =
        WaitFor::result(steady.download(releaseFor(archive, m_server.url(QStringLiteral("/good.zip"))), {}));
    QCOMPARE(readAll(path), archive);
    QCOMPARE(WaitFor::result(steady.unpack(path)), steady.stagingDir() + QStringLiteral("/Orvel.app"));
    const QMutexLocker lock(&mutex);
    // A step on the UI thread would be stored as "write on the UI thread". Looking for the bare
    // names therefore proves that the steps ran and ran elsewhere, and the filter catches a step
    // that did both.
    QVERIFY2(steps.contains(QStringLiteral("write")) && steps.contains(QStringLiteral("sync")) &&
                 steps.contains(QStringLiteral("links")) &&
                 steps.filter(QStringLiteral(" on the UI")).isEmpty(),
             qPrintable(steps.join(QStringLiteral(", "))));
  }

  // A disk slower than the network: the stand-in writer takes the next chunk only once the
  // download holds its whole allowance waiting (or has all of it), so an unbounded download runs
  // ahead of it. What waits to be written reaches the allowance and never passes it, and the file
  // is whole and verified at the end.
  void downloadHoldsBackForASlowDisk() {
    // At 4 MiB the archive is about sixteen times the allowance, so a download without a bound
    // would run far past it. The fixed seed makes the bytes the same on each run, and their lack
    // of pattern lets a lost or swapped chunk show.
    QByteArray archive(4 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(archive.data()), archive.size() / 4);
    m_server.serve(QStringLiteral("/big.zip"), archive);
    // Not a multiple of any read's size: the download's reads must end on it exactly.
    const qint64 writeAhead = 256 * 1024 + 1000;
    const QString part = updateDir() + QStringLiteral("/orvel-12.zip.part");
    std::mutex mutex;
    std::condition_variable moved;
    std::atomic<qint64> received{0};
    Installer slowDisk({.identity = testIdentity(),
                        .updateDir = updateDir(),
                        .tools = m_tools->paths(),
                        .network = &m_network,
                        .processId = 0,
                        .helperWaitTicks = 600,
                        .limits = Installer::kDownloadLimits,
                        .slowestRate = Installer::kSlowestRate,
                        .diskStep =
                            [&](const char* step) {
                              // Steps other than the write pass straight through. The wait blocks
                              // the worker that writes, while the event loop goes on receiving.
                              if (qstrcmp(step, "write") != 0) return;
                              std::unique_lock lock(mutex);
                              moved.wait(lock, [&] {
                                const qint64 now = received;
                                // With 100,000 bytes in the file, the writer waits until 363,144
                                // have been received, which is the allowance of 263,144 ahead.
                                // Once the whole archive is in, no further progress will come, so
                                // the first condition lets the remaining chunks through; without
                                // it the last wait would not end.
                                return now == archive.size() || now - QFileInfo(part).size() >= writeAhead;
                              });
                            },
                        .writeAhead = writeAhead});
    qint64 mostWaiting = 0;
    const Installer::Progress progress = [&](qint64 got, qint64) {
      // The writer is between chunks here: it moves only once it hears of this one.
      mostWaiting = std::max(mostWaiting, got - QFileInfo(part).size());
      {
        // The value is atomic, yet it is set under the lock: otherwise the change and the notice
        // could fall between the writer's check and its sleep, and the writer would miss them.
        const std::lock_guard lock(mutex);
        received = got;
      }
      moved.notify_all();
    };
    const QString path = WaitFor::result(
        slowDisk.download(releaseFor(archive, m_server.url(QStringLiteral("/big.zip"))), progress));
    // Equality tests both sides: a larger value means the bound was passed, a smaller one that the
    // download held back too early.
    QCOMPARE(mostWaiting, writeAhead);
    QCOMPARE(readAll(path), archive);
  }

  // A folder left read-only in staging by an earlier archive is cleared like any other.
  void unpackClearsAReadOnlyStagingFolder() {
    if (!StandInTools::permissionsHold()) QSKIP("root without setpriv writes into read-only folders");
    const QString stale = installer().stagingDir() + QStringLiteral("/Stale.app/Contents");
    writeFile(stale + QStringLiteral("/Info.plist"), "old");
    // Without write permission on the folder, the file inside cannot be deleted, so the installer
    // has to restore the permission before it can clear staging.
    QVERIFY(QFile::setPermissions(stale, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString app = WaitFor::result(
        installer().unpack(writeArchive(TestZip::bundle(QStringLiteral("Orvel.app"), kBundleId, "12"))));
    QCOMPARE(app, installer().stagingDir() + QStringLiteral("/Orvel.app"));
    QVERIFY(!QFileInfo::exists(stale));
  }

  void handOffStartsTheHelperThatSwapsTheBundle() {
    const QString current = m_dir->filePath(QStringLiteral("Apps/Orvel.app"));
    // The installed app gets no Info.plist, so the one read at the end can only have come from the
    // new bundle.
    QVERIFY(QDir().mkpath(current + QStringLiteral("/Contents")));
    const QString app = WaitFor::result(
        installer().unpack(writeArchive(TestZip::bundle(QStringLiteral("Orvel.app"), kBundleId, "12"))));
    // The temporary Installer is destroyed at the end of this statement, while the helper goes on
    // in a process of its own. That is why the results below are polled for.
    WaitFor::result(installer(StandInTools::finishedProcessId()).handOff(current, app));
    const QString script = updateDir() + QStringLiteral("/helper.sh");
    // Qt reports further bits for the current user, so the comparison is masked to these five: the
    // owner may read, write and run the script, and group and others may not read it.
    QCOMPARE(QFileInfo(script).permissions() &
                 (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                  QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The exact match, with a single line, also shows that the app was opened once and from its
    // old place.
    QTRY_COMPARE_WITH_TIMEOUT(m_tools->opened(), current + QLatin1Char('\n'), 10000);
    // The folders are examined after the helper has logged its end, so it is no longer moving
    // them.
    QTRY_VERIFY_WITH_TIMEOUT(readAll(updateDir() + QStringLiteral("/helper.log")).contains("== done"), 10000);
    QVERIFY(readAll(current + QStringLiteral("/Contents/Info.plist")).contains("<string>12</string>"));
    // The old bundle is kept aside, and the staged one has been moved and not copied, so its path
    // is empty afterwards.
    QVERIFY(QFileInfo::exists(installer().previousDir() + QStringLiteral("/Orvel.app/Contents")));
    QVERIFY(!QFileInfo::exists(app));
  }

 private:
  // Each call builds a new Installer over the same folder and tools. Calls within one test
  // therefore share their state through the disk, and the staging folder asked of one is the
  // folder another used.
  Installer installer(qint64 processId = 0, std::function<void(const char*)> diskStep = {}) {
    return Installer({.identity = testIdentity(),
                      .updateDir = updateDir(),
                      .tools = m_tools->paths(),
                      .network = &m_network,
                      .processId = processId,
                      .helperWaitTicks = 600,
                      .limits = Installer::kDownloadLimits,
                      .slowestRate = Installer::kSlowestRate,
                      .diskStep = std::move(diskStep)});
  }

  // The folder does not exist in a new row until a test or the installer makes it, so the
  // downloads also cover its creation.
  QString updateDir() const {
    return m_dir->filePath(QStringLiteral("home/update"));
  }

  // The counter gives two archives in one test different names. A failure ends the whole run
  // through qFatal, because QVERIFY returns without a value and cannot be used in a function that
  // returns a string.
  QString writeArchive(const QList<TestZip::Entry>& entries) {
    const QString path = m_dir->filePath(QStringLiteral("archive-%1.zip").arg(++m_archives));
    if (!TestZip::write(path, entries)) qFatal("cannot write the test archive");
    return path;
  }

  // Creates the missing parent folders and replaces an existing file's content; closing happens
  // when the QFile goes out of scope.
  static void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
  }

  // A file that cannot be opened reads as empty, which lets a polling check start before the
  // helper has created its log.
  static QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Members are built in this order, so the server's certificate is in the default TLS
  // configuration before the network manager exists.
  HttpsTestServer m_server;
  QNetworkAccessManager m_network;
  QTemporaryDir m_locationDir;
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<StandInTools> m_tools;
  int m_archives = 0;
};

// The tests get a QCoreApplication, whose event loop the network and timers need, without
// requiring a display. The include below supplies the generated meta-object code, needed here
// because the class is declared in a source file.
QTEST_GUILESS_MAIN(InstallerTest)
#include "installer_test.moc"
