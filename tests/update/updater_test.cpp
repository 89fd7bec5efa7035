#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>

#include "update/helper_script.h"
#include "update/https_test_server.h"
#include "update/manifest_updater.h"
#include "update/seq_store.h"
#include "update/stand_in_tools.h"
#include "update/test_identity.h"
#include "update/test_signer.h"
#include "update/test_zip.h"
#include "update/updater.h"
#include "update/wait_for.h"

namespace {

using Json = nlohmann::ordered_json;

// The same id goes into the manifests and the test archives as testIdentity() reports, so the
// bundle id matches throughout.
const QString kBundleId = testBundleId();

}  // namespace

// Qt Test calls each private slot as a test, with init() before every one and before every data
// row; a slot ending in _data fills the rows for its namesake. The helpers and members further
// down are not slots and so are not run.
class UpdaterTest final : public QObject {
  Q_OBJECT

 private slots:
  // A new folder means that no sequence number, helper log or marker reaches the next test. The
  // server is shared, so its manifest is emptied and its counts cleared here; other paths a test
  // has served are not reset.
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_tools = std::make_unique<StandInTools>();
    m_quits = 0;
    m_server.serve(kManifest, {});
    m_server.clearCounts();
  }

  // The same unreachable address is checked twice: the check at launch keeps its failure to
  // itself, the one the operator asks for reports it. The fixed words of the sentence take 33
  // characters, so a length over 35 means that the brackets hold a reason of at least three.
  void quietFailureLeavesNoErrorButTheOperatorSeesIt() {
    auto updater = make(HttpsTestServer::closedUrl(kManifest));
    WaitFor::result(updater->checkAtLaunch());
    QCOMPARE(updater->phase(), UpdatePhase::Idle);
    QVERIFY(!updater->error());
    WaitFor::result(updater->checkNow());
    const QString error = updater->error().value_or(QString());
    QVERIFY2(error.startsWith(QStringLiteral("Cannot reach the update store (")) && error.endsWith(").") &&
                 error.size() > 35,
             qPrintable(error));
  }

  // An empty message stands for a check that succeeds. The two padded rows sit on either side of
  // the limit of 1,048,576 bytes: exactly that many pass, one more is refused.
  void checkFailureSentences_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<qsizetype>("padTo");  // 0: no padding
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("body");  // "": the manifest
    QTest::addColumn<QString>("message");
    QTest::newRow("server error") << 500 << qsizetype(0) << QByteArray() << QByteArray()
                                  << QStringLiteral("The update store answered 500.");
    QTest::newRow("one byte over the cap") << 200 << qsizetype(1'048'577) << QByteArray() << QByteArray()
                                           << QStringLiteral("The update manifest is too large.");
    QTest::newRow("exactly the cap") << 200 << qsizetype(1'048'576) << QByteArray() << QByteArray()
                                     << QString();
    // Where it leads holds a good manifest: only the signed address counts all the same.
    QTest::newRow("a redirect") << 302 << qsizetype(0)
                                << "Location: " + m_server.url(QStringLiteral("/moved.json")).toEncoded() +
                                       "\r\n"
                                << QByteArray()
                                << QStringLiteral(
                                       "The update store answered 302, a redirect to another address; "
                                       "redirects are not followed.");
    QTest::newRow("a compressed answer that is damaged")
        << 200 << qsizetype(0) << QByteArray("Content-Encoding: gzip\r\n") << QByteArray("not gzip at all")
        << QStringLiteral(
               "Cannot check for updates: Decompression failed: the compressed answer is damaged or cut "
               "short");
  }

  void checkFailureSentences() {
    QFETCH(int, status);
    QFETCH(qsizetype, padTo);
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QByteArray document = manifest(3, 12).toUtf8();
    // Spaces after the JSON document leave it valid and its signed payload untouched, so the size
    // is the only thing that can make a padded row fail.
    if (padTo) document += QByteArray(padTo - document.size(), ' ');
    // Served for every row, so that following the redirect would find a good manifest and the
    // redirect row would fail by succeeding.
    m_server.serve(QStringLiteral("/moved.json"), document);
    m_server.serve(kManifest, body.isEmpty() ? document : body, status, headers);
    auto updater = make();
    WaitFor::result(updater->checkNow());
    QCOMPARE(updater->error().value_or(QString()), message);
    // A failed check must not leave an offer behind; a good one offers build 12 to this build 10.
    QCOMPARE(updater->decision().need, message.isEmpty() ? UpdateNeed::Optional : UpdateNeed::None);
  }

  // A byte every 20 ms keeps the limit between chunks satisfied; only the overall deadline ends the
  // check, and the next "Check for Updates..." runs.
  void drippingStoreEndsTheCheckAtItsDeadline() {
    // At 20 ms a byte only about 15 bytes can arrive within the 300 ms allowed overall, far fewer
    // than the manifest has. The gap between bytes stays well below the 1 s limit between chunks.
    m_server.serveDripping(kManifest, manifest(1, 12).toUtf8(), std::chrono::milliseconds(20));
    auto updater = make(m_server.url(kManifest), {},
                        {.connect = std::chrono::seconds(5),
                         .headers = std::chrono::seconds(5),
                         .betweenChunks = std::chrono::seconds(1),
                         .overall = std::chrono::milliseconds(300)});
    QElapsedTimer clock;
    clock.start();
    WaitFor::result(updater->checkNow());
    QCOMPARE(updater->error().value_or(QString()),
             QStringLiteral("The update store did not answer in time."));
    // The bound leaves a slow machine ten times the deadline, yet stays under the 5 s limits for
    // connecting and headers.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(updater->phase(), UpdatePhase::Idle);

    // The same updater checks again, which shows that the timed-out check left nothing behind that
    // blocks the next. The two requests counted below are the dripping one and this one.
    m_server.serve(kManifest, manifest(1, 12).toUtf8());
    WaitFor::result(updater->checkNow());
    QVERIFY(!updater->error());
    QCOMPARE(updater->decision().need, UpdateNeed::Optional);
    QCOMPARE(m_server.requestCount(kManifest), 2);
  }

  // This test has a server of its own, made with false, in place of the shared one. Only the start
  // of the sentence is compared, because the rest carries the reason for the failed connection.
  void untrustedStoreIsNamed() {
    HttpsTestServer untrusted(false);
    untrusted.serve(kManifest, manifest(1, 12).toUtf8());
    auto updater = make(untrusted.url(kManifest));
    WaitFor::result(updater->checkNow());
    const QString error = updater->error().value_or(QString());
    QVERIFY2(error.startsWith(QStringLiteral("The update store could not be trusted (")), qPrintable(error));
  }

  // Only the scheme differs from the good address. The total is compared with a reading taken
  // beforehand, since the server is shared with the other tests.
  void insecureAddressFailsBeforeAnyRequest() {
    QUrl http = m_server.url(kManifest);
    http.setScheme(QStringLiteral("http"));
    const int before = m_server.totalRequests();
    auto updater = make(http);
    WaitFor::result(updater->checkNow());
    QCOMPARE(updater->error().value_or(QString()),
             QStringLiteral("The update address is not a secure web address."));
    QCOMPARE(m_server.totalRequests(), before);
  }

  // The highest number already accepted is put in the store first. A manifest with the same
  // number, 5, still passes, so checking an unchanged store again is no error; 4 is refused.
  void sequenceNumberGuardsAgainstRollback() {
    SeqStore(updateDir()).accept(5);
    m_server.serve(kManifest, manifest(5, 12).toUtf8());
    auto updater = make();
    WaitFor::result(updater->checkNow());
    QVERIFY(!updater->error());
    QCOMPARE(updater->decision().need, UpdateNeed::Optional);

    m_server.serve(kManifest, manifest(4, 13).toUtf8());
    WaitFor::result(updater->checkNow());
    QCOMPARE(updater->error().value_or(QString()),
             QStringLiteral("The update manifest is older than one already seen (4 < 5); it was refused."));
    // The refused manifest announced build 13. The offer stays at 12 and the stored number at 5,
    // so a refusal changes neither.
    QCOMPARE(updater->decision().release->build, 12);
    QCOMPARE(SeqStore(updateDir()).highest(), 5);
  }

  // Another instance holds the sequence store's lock: the check waits for it elsewhere while the
  // UI thread goes on, and completes once the lock is let go. Should the UI thread stand still, a
  // watchdog lets go after 10 s and the test fails.
  void aHeldSequenceLockNeverStopsTheUiThread() {
    m_server.serve(kManifest, manifest(3, 12).toUtf8());
    // No updater has run yet in this test's folder, so the folder must exist before the lock file
    // can be created in it.
    QVERIFY(QDir().mkpath(updateDir()));
    const QByteArray lockPath = QFile::encodeName(updateDir() + QStringLiteral("/seq.json.lock"));
    // A flock() belongs to the open file description, so this descriptor shuts out the updater's
    // own one even within the same process. O_CLOEXEC keeps a child process from inheriting it and
    // holding the lock on.
    const int holder = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(holder >= 0);
    QCOMPARE(::flock(holder, LOCK_EX), 0);
    std::atomic<bool> release = false;
    std::atomic<bool> releasedByWatchdog = false;
    // Closing the descriptor is what lets the lock go, both when the test asks for it and when 10
    // s have passed. The flag is set before the close, so a UI thread that was stuck finds it set
    // as soon as it can run again.
    std::thread watchdog([&] {
      for (QDeadlineTimer limit(10'000); !release && !limit.hasExpired();) QThread::msleep(20);
      releasedByWatchdog = !release;
      ::close(holder);
    });
    // The kernel lists locks by inode, so the lock file's number is needed to find who waits for
    // it.
    struct stat lockFile {};
    QCOMPARE(::stat(lockPath.constData(), &lockFile), 0);

    auto updater = make();
    // The task starts running at the call and is kept, not awaited: waiting for it here would
    // never end while the lock is held.
    QCoro::Task<> check = updater->checkNow();
    bool waiting = false;
    // Turning the event loop by hand lets the check go on to the point where it needs the lock.
    // The loop ends once the kernel lists a waiter, the watchdog has stepped in, or 30 s have
    // passed.
    for (QDeadlineTimer limit(30'000); !waiting && !releasedByWatchdog && !limit.hasExpired();) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      waiting = flockWaitersOn(lockFile.st_ino) > 0;
    }
    // Set before the join, or the join would last until the watchdog's limit and count as its
    // release. The join comes before the checks, because a failing check returns from the function
    // and a thread must be joined before it is destroyed.
    release = true;
    watchdog.join();
    QVERIFY2(!releasedByWatchdog, "the UI thread stood still while another process held the lock");
    QVERIFY2(waiting, "nothing waited for the lock");
    // No events have been processed since the loop, so the phase still shows the check under way;
    // it finishes in the wait that follows.
    QCOMPARE(updater->phase(), UpdatePhase::Checking);
    WaitFor::result(std::move(check));
    QVERIFY(!updater->error());
    QCOMPARE(SeqStore(updateDir()).highest(), 3);
    QCOMPARE(updater->decision().need, UpdateNeed::Optional);
  }

  // The manifest announces build 10, the one that is running. The check at launch stays silent
  // about that, and only the operator's own check answers with a sentence, which
  // clearInfoAndError() takes away again.
  void upToDateOnlyWhenAsked() {
    m_server.serve(kManifest, manifest(2, 10).toUtf8());
    auto updater = make();
    WaitFor::result(updater->checkAtLaunch());
    QVERIFY(!updater->info());
    WaitFor::result(updater->checkNow());
    QCOMPARE(updater->info().value_or(QString()),
             QStringLiteral("Orvel is up to date (Version 1.0.0 Beta (10))."));
    updater->clearInfoAndError();
    QVERIFY(!updater->info());
  }

  // The manifest lists another app only, so there is nothing to offer, but its number 9 is stored
  // all the same. An older manifest that does list this app would then be refused.
  void manifestWithoutThisAppStillCountsItsSequence() {
    m_server.serve(kManifest, manifest(9, 12, QStringLiteral("someone-else")).toUtf8());
    auto updater = make();
    WaitFor::result(updater->checkAtLaunch());
    QCOMPARE(updater->decision().need, UpdateNeed::None);
    QCOMPARE(SeqStore(updateDir()).highest(), 9);
  }

  void laterHidesTheOfferUntilTheOperatorChecks() {
    m_server.serve(kManifest, manifest(1, 12).toUtf8());
    auto updater = make();
    WaitFor::result(updater->checkAtLaunch());
    QCOMPARE(updater->decision().need, UpdateNeed::Optional);
    QSignalSpy changed(updater.get(), &Updater::changed);
    updater->later();
    QVERIFY(updater->dismissed());
    QCOMPARE(changed.size(), 1);

    // Three ways on from a dismissed offer: a launch check that finds the same build leaves it
    // hidden, the operator's check shows it again, and a launch check that finds a newer build, 13
    // after 12, shows it as well.
    WaitFor::result(updater->checkAtLaunch());
    QVERIFY(updater->dismissed());
    WaitFor::result(updater->checkNow());
    QVERIFY(!updater->dismissed());

    updater->later();
    m_server.serve(kManifest, manifest(2, 13).toUtf8());
    WaitFor::result(updater->checkAtLaunch());
    QVERIFY(!updater->dismissed());
    QCOMPARE(updater->decision().release->build, 13);
  }

  // A signal names a version and, after the plus sign, a build. Build 12 is newer than the running
  // 10 and starts a check within the call itself; build 9 is older and starts none.
  void sameSignalledBuildStartsOneCheck() {
    m_server.serve(kManifest, manifest(1, 12).toUtf8());
    auto updater = make();
    const ServerSignals latest = ServerSignals::fromMetadata({{"x-varnet-app-latest", "1.1.0+12"}});
    const ServerSignals older = ServerSignals::fromMetadata({{"x-varnet-app-latest", "0.9.0+9"}});
    updater->noteSignals(latest);
    QCOMPARE(updater->phase(), UpdatePhase::Checking);
    QTRY_COMPARE(updater->phase(), UpdatePhase::Idle);
    // With the first check over, only the followed-up builds can hold the repeats back; a check
    // would show as the checking phase at once.
    for (int i = 0; i < 99; ++i) {
      updater->noteSignals(latest);
      updater->noteSignals(older);
      QCOMPARE(updater->phase(), UpdatePhase::Idle);
    }
    QCOMPARE(m_server.requestCount(kManifest), 1);
    QCOMPARE(updater->decision().need, UpdateNeed::Optional);
    // Build 13 has not been followed up yet, so it brings a second request, although the manifest
    // still announces 12.
    updater->noteSignals(ServerSignals::fromMetadata({{"x-varnet-app-latest", "1.2.0+13"}}));
    QTRY_COMPARE(m_server.requestCount(kManifest), 2);
  }

  // The refusal arrives as a gRPC status with a percent-encoded message. Decoded it reads
  // "app-update-required: Please update", and what follows the marker becomes the message shown to
  // the operator.
  void refusalMakesTheUpdateMandatoryAndLooksOnce() {
    m_server.serve(kManifest, QByteArray("not json"));
    auto updater = make();
    QSignalSpy changed(updater.get(), &Updater::changed);
    const auto refusal = ServerSignals::fromMetadata(
        {{"grpc-status", "9"}, {"grpc-message", "app-update-required%3A%20Please%20update"}});
    // The update is mandatory as soon as the call returns, before any answer from the store. The
    // served manifest is invalid, so the check that follows has nothing to offer.
    updater->noteSignals(refusal);
    QCOMPARE(updater->decision().need, UpdateNeed::Mandatory);
    QCOMPARE(updater->decision().message, QStringLiteral("Please update"));
    QVERIFY(!changed.isEmpty());
    // A quiet check that fails while the update is mandatory does show its error.
    QTRY_COMPARE(updater->error().value_or(QString()),
                 QStringLiteral("The update manifest is not valid JSON."));
    // Repeated refusals start no further check, and a reply without signals does not lift the
    // mandatory state.
    for (int i = 0; i < 10; ++i) updater->noteSignals(refusal);
    updater->noteSignals(ServerSignals{});
    QCOMPARE(updater->phase(), UpdatePhase::Idle);
    QCOMPARE(m_server.requestCount(kManifest), 1);
    QCOMPARE(updater->decision().need, UpdateNeed::Mandatory);

    // The server's minimum outranks its refusal; this build was already followed up.
    updater->noteSignals(ServerSignals::fromMetadata({{"x-varnet-app-minimum", "11"}}));
    QCOMPARE(updater->decision().message,
             QStringLiteral("The server requires build 11 or newer (this is build 10)."));
    QCOMPARE(updater->phase(), UpdatePhase::Idle);
    QCOMPARE(m_server.requestCount(kManifest), 1);
  }

  void serverMinimumMakesTheUpdateMandatory() {
    m_server.serve(kManifest, manifest(1, 12).toUtf8());
    auto updater = make();
    // The minimum alone makes the update mandatory, before a release is known. The check it starts
    // then adds the release, and the need stays mandatory rather than falling back to optional.
    updater->noteSignals(ServerSignals::fromMetadata({{"x-varnet-app-minimum", "12"}}));
    QCOMPARE(updater->decision().message,
             QStringLiteral("The server requires build 12 or newer (this is build 10)."));
    QTRY_VERIFY(updater->decision().release.has_value());
    QCOMPARE(updater->decision().need, UpdateNeed::Mandatory);
  }

  void installNeedsAnOfferAndAGoodLocation_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("problem");
    QTest::newRow("outside a bundle")
        << QStringLiteral("/opt/orvel/orvel")
        << QStringLiteral(
               "This copy of Orvel is not running from an app bundle, so it cannot update itself.");
    QTest::newRow("installed by the package manager")
        << QStringLiteral("/usr/bin/orvel")
        << QStringLiteral(
               "This copy of Orvel is updated by the system's package manager. To update it, run "
               "\"sudo apt install " ORVEL_PACKAGE_NAME "\".");
  }

  // The first updater has made no check and runs from the default path, itself a place that cannot
  // be updated. That it reports the missing offer shows that the offer is looked at before the
  // location.
  void installNeedsAnOfferAndAGoodLocation() {
    QFETCH(QString, executable);
    QFETCH(QString, problem);
    auto updater = make();
    WaitFor::result(updater->installNow());
    QCOMPARE(updater->error().value_or(QString()),
             QStringLiteral("There is no newer version in the update store to install."));

    m_server.serve(kManifest, manifest(1, 12).toUtf8());
    auto misplaced = make(m_server.url(kManifest), executable);
    WaitFor::result(misplaced->checkNow());
    QCOMPARE(misplaced->locationProblem().value_or(QString()), problem);
    WaitFor::result(misplaced->installNow());
    // With an offer present, the location's sentence becomes the error, and the count below shows
    // that nothing was downloaded first.
    QCOMPARE(misplaced->error(), misplaced->locationProblem());
    QCOMPARE(misplaced->phase(), UpdatePhase::Idle);
    QCOMPARE(m_server.requestCount(QStringLiteral("/orvel-12.zip")), 0);
  }

  void installDownloadsChecksHandsOffAndQuits() {
    const QByteArray archive = TestZip::build(TestZip::bundle(QStringLiteral("Orvel.app"), kBundleId, "12"));
    m_server.serve(QStringLiteral("/orvel-12.zip"), archive);
    // The archive is passed in so that the manifest carries its real hash and size; the default
    // would announce those of other bytes.
    m_server.serve(kManifest, manifest(1, 12, QStringLiteral("orvel"), archive).toUtf8());
    const QString current = m_dir->filePath(QStringLiteral("Apps/Orvel.app"));
    // The installed app is only a pair of folders without an Info.plist, so a plist appearing
    // there later can only come from the update.
    QVERIFY(QDir().mkpath(current + QStringLiteral("/Contents/MacOS")));
    auto updater = make(m_server.url(kManifest), current + QStringLiteral("/Contents/MacOS/Orvel"));
    WaitFor::result(updater->checkNow());
    QVERIFY(!updater->locationProblem());

    QList<UpdatePhase> phases;
    QList<double> progress;
    // Changes come more often than phases, since progress reports them too. Repeats of a phase are
    // folded into one so that the list shows the order alone.
    connect(updater.get(), &Updater::changed, this, [&] {
      if (phases.isEmpty() || phases.last() != updater->phase()) phases.append(updater->phase());
      if (updater->progress()) progress.append(*updater->progress());
    });
    // Started but not awaited, so that the second press falls into the download. The single
    // request for the archive counted below shows that the press began nothing.
    auto running = updater->installNow();
    WaitFor::result(updater->installNow());  // a second press while downloading does nothing
    WaitFor::result(std::move(running));
    QVERIFY2(!updater->error(), qPrintable(updater->error().value_or(QString())));
    // The list ends at Installing, not Idle: after a hand-off the program is expected to quit.
    // Here quitApp only counts, so the test lives on to see it.
    QCOMPARE(phases,
             (QList<UpdatePhase>{UpdatePhase::Downloading, UpdatePhase::Verifying, UpdatePhase::Installing}));
    QCOMPARE(progress.first(), 0.0);
    QCOMPARE(progress.last(), 1.0);
    QCOMPARE(m_quits, 1);
    QCOMPARE(m_server.requestCount(QStringLiteral("/orvel-12.zip")), 1);
    // The helper goes on after installNow() has ended, so its results are polled for. It opens the
    // app at the old path, and the plist there must be the new one.
    QTRY_COMPARE_WITH_TIMEOUT(m_tools->opened(), current + QLatin1Char('\n'), 10000);
    QFile plist(current + QStringLiteral("/Contents/Info.plist"));
    QTRY_VERIFY(plist.exists());
    QVERIFY(plist.open(QIODevice::ReadOnly));
    QVERIFY(plist.readAll().contains("<string>12</string>"));
  }

  // The archive matches its announced hash and size, so the failure comes from the build inside
  // it. The plist says "12.0" where "12" was announced, and the two are compared as text, not as
  // numbers.
  void failedInstallReturnsToIdleWithTheSentence() {
    const QByteArray archive =
        TestZip::build(TestZip::bundle(QStringLiteral("Orvel.app"), kBundleId, "12.0"));
    m_server.serve(QStringLiteral("/orvel-12.zip"), archive);
    m_server.serve(kManifest, manifest(1, 12, QStringLiteral("orvel"), archive).toUtf8());
    const QString current = m_dir->filePath(QStringLiteral("Apps/Orvel.app"));
    QVERIFY(QDir().mkpath(current + QStringLiteral("/Contents/MacOS")));
    auto updater = make(m_server.url(kManifest), current + QStringLiteral("/Contents/MacOS/Orvel"));
    WaitFor::result(updater->checkNow());
    WaitFor::result(updater->installNow());
    QCOMPARE(updater->phase(), UpdatePhase::Idle);
    QCOMPARE(updater->error().value_or(QString()),
             QStringLiteral("The update is build 12.0, not the announced build 12."));
    // The failure clears the progress and does not ask the program to quit.
    QVERIFY(!updater->progress());
    QCOMPARE(m_quits, 0);
  }

  // A helper stopped between its two renames left no app in place; the next start puts the
  // previous one back before it checks for updates.
  void startRepairsAnInterruptedHandOffFirst() {
    m_server.serve(kManifest, manifest(1, 12).toUtf8());
    const QString apps = m_dir->filePath(QStringLiteral("Apps"));
    const QString current = apps + QStringLiteral("/Orvel.app");
    // The state between the renames: the old app, 10, is set aside, the new one, 12, waits beside
    // it, and nothing stands at the app's own path.
    writeFile(apps + QStringLiteral("/.Orvel.app.outgoing/Contents/Info.plist"), "10");
    writeFile(apps + QStringLiteral("/.Orvel.app.incoming/Contents/Info.plist"), "12");
    // The marker holds a process id on its first line and the app's path on the second. The id is
    // one that has already ended, so no live process stands behind it.
    writeFile(updateDir() + QLatin1Char('/') + QLatin1String(HelperScript::kMarkerName),
              QByteArray::number(StandInTools::finishedProcessId()) + '\n' + current.toUtf8());
    auto updater = make(m_server.url(kManifest), current + QStringLiteral("/Contents/MacOS/Orvel"));
    WaitFor::result(updater->start());
    QCOMPARE(readAll(current + QStringLiteral("/Contents/Info.plist")), QByteArray("10"));
    // Hidden entries are listed too, because both side folders begin with a dot and must be gone
    // after the repair.
    QCOMPARE(QDir(apps).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Orvel.app")});
    QCOMPARE(m_server.requestCount(kManifest), 1);
    QCOMPARE(updater->decision().need, UpdateNeed::Optional);
  }

  // A helper that kept the current app reopened it; that start says so, once, and after a swap
  // ("== done") nothing is said.
  void startAfterAHandOffThatDidNotSwapSaysSoOnce_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("said");
    // Every run begins with such a line. The row with two runs shows that only the last one
    // counts: its failure is followed by a new start and a swap, so nothing is said.
    const QByteArray start = "== Mon Jan  4 10:00:00 UTC 2027 helper start pid=1 cur=/a/Orvel.app new=/b\n";
    const QString notice =
        QStringLiteral("The update did not complete; Orvel stays at Version 1.0.0 Beta (10).");
    QTest::newRow("copy failed") << start + "keeping the current app: cp failed\n" << notice;
    QTest::newRow("app kept running") << start + "app still running after 60 s; nothing changed\n" << notice;
    QTest::newRow("swapped") << start + "swapped; opening\n== done\n" << QString();
    QTest::newRow("an earlier failure, then a swap")
        << start + "keeping the current app: cp failed\n" + start + "== done\n"
        << QString();
    QTest::newRow("swapped, but kept no copy")
        << start + "cannot keep the replaced app in /p\n" + HelperScript::kNoPreviousLine +
               "\nswapped; opening\n== done\n"
        << QStringLiteral(
               "Orvel is updated to Version 1.0.0 Beta (10), but no copy of the version before it could be "
               "kept.");
    // An empty log means that the test writes no file at all.
    QTest::newRow("no helper ever ran") << QByteArray() << QString();
  }

  void startAfterAHandOffThatDidNotSwapSaysSoOnce() {
    QFETCH(QByteArray, log);
    QFETCH(QString, said);
    // The store announces the running build, so no offer appears, and a quiet check does not say
    // that the app is up to date. Any info is therefore the helper's notice.
    m_server.serve(kManifest, manifest(1, 10).toUtf8());
    if (!log.isEmpty()) writeFile(updateDir() + QStringLiteral("/helper.log"), log);
    auto updater = make(m_server.url(kManifest));
    WaitFor::result(updater->start());
    QCOMPARE(updater->info().value_or(QString()), said);
    QVERIFY(!updater->error());
    // A second updater over the same folder stands for the next start of the program. It says
    // nothing, so what was already said is remembered on disk and not in the first object.
    auto again = make(m_server.url(kManifest));
    WaitFor::result(again->start());
    QCOMPARE(again->info(), std::nullopt);
  }

  void defaultManifestAddressIsManifestJsonOnTheUpdateHost() {
    const QUrl address = ManifestUpdater::defaults(testIdentity()).manifestUrl;
    QCOMPARE(address.scheme(), QStringLiteral("https"));
    QCOMPARE(address.path(), QStringLiteral("/manifest.json"));
  }

  // The inner scope ends the updater's life: its destructor must withdraw the registration, or
  // installed() would hand out a dangling pointer.
  void oneRegisteredUpdater() {
    QVERIFY(!Updater::installed());
    {
      auto updater = make();
      updater->registerInstance();
      QCOMPARE(Updater::installed(), updater.get());
    }
    QVERIFY(!Updater::installed());
  }

 private:
  // Empty arguments mean the served manifest and /usr/bin/orvel. Updaters made within one test
  // share its folder, and so the stored sequence number and log. The process id is one that has
  // ended, so the helper need not wait for the test itself. The quit handler captures this, so an
  // updater must not outlive the test object.
  std::unique_ptr<Updater> make(const QUrl& manifestUrl = {}, const QString& executable = {},
                                const HttpFetch::Limits& manifestLimits = ManifestUpdater::kManifestLimits) {
    return std::make_unique<Updater>(std::make_unique<ManifestUpdater>(ManifestUpdater::Options{
        .identity = testIdentity(),
        .manifestUrl = manifestUrl.isEmpty() ? m_server.url(kManifest) : manifestUrl,
        .updateDir = updateDir(),
        .verifier = ManifestVerifier({{QStringLiteral("apps-1"), m_signer.publicKeyBase64()}}),
        .executablePath = executable.isEmpty() ? QStringLiteral("/usr/bin/orvel") : executable,
        .tools = m_tools->paths(),
        .processId = StandInTools::finishedProcessId(),
        .quitApp = [this] { ++m_quits; },
        .helperWaitTicks = 600,
        .manifestLimits = manifestLimits,
        .downloadLimits = Installer::kDownloadLimits,
        .slowestDownloadRate = Installer::kSlowestRate}));
  }

  // How many wait for a flock() on the file with this inode, as the kernel lists them.
  static int flockWaitersOn(ino_t inode) {
    // An unreadable list counts as no waiters; the caller then runs into its time limit and fails
    // instead of passing by mistake.
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return 0;
    int waiters = 0;
    // The colon keeps inode 23 from matching a line that ends in 123.
    const QByteArray suffix = ':' + QByteArray::number(quint64(inode));
    for (const QByteArray& line : locks.readAll().split('\n')) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      // "1: -> FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF" for a waiter.
      if (fields.size() >= 7 && fields.at(1) == "->" && fields.at(2) == "FLOCK" &&
          fields.at(6).endsWith(suffix))
        ++waiters;
    }
    return waiters;
  }

  // Creates the folders above the file first, which lets a test lay out a whole bundle path in one
  // call. Existing content is replaced.
  static void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
  }

  // A missing file reads as empty, so compare with content that is not empty.
  static QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Only names the folder; a test that puts something there before an updater runs has to create
  // it.
  QString updateDir() const { return m_dir->filePath(QStringLiteral("update")); }

  // A signed manifest for one app. The version follows the build, 1.12.0 for 12, but the archive's
  // address is the same whatever the build. The default archive bytes suit tests that only check;
  // one that installs must pass the archive it serves.
  QString manifest(qint64 seq, qint64 build, const QString& appId = QStringLiteral("orvel"),
                   const QByteArray& archive = QByteArray("zip")) const {
    const Json release{
        {"version", QStringLiteral("1.%1.0").arg(build).toStdString()},
        {"build", build},
        {"zip_url", m_server.url(QStringLiteral("/orvel-12.zip")).toString().toStdString()},
        {"zip_sha256", QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex().toStdString()},
        {"zip_size", archive.size()},
        {"notes", "Better."}};
    // In these nested braces a list of pairs that each begin with a string becomes a JSON object,
    // which is why a single app still needs its own pair of braces inside the list.
    const Json payload{
        {"schema", 1},
        {"seq", seq},
        {"apps", {{appId.toStdString(), {{"bundle_id", kBundleId.toStdString()}, {"latest", release}}}}}};
    // Dumped once and signed as those exact bytes; formatting the JSON anew could change them and
    // break the signature.
    return m_signer.envelope(QByteArray::fromStdString(payload.dump()));
  }

  // The path on the server, not a full address: m_server.url() adds the host and port.
  const QString kManifest = QStringLiteral("/orvel/manifest.json");
  HttpsTestServer m_server;
  TestSigner m_signer;
  // Held by pointer so that init() can replace both; replacing the folder also deletes the old one
  // with its contents.
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<StandInTools> m_tools;
  int m_quits = 0;
};

// Runs the tests under a QCoreApplication, which gives the checks an event loop without needing a
// display.
QTEST_GUILESS_MAIN(UpdaterTest)
#include "updater_test.moc"
