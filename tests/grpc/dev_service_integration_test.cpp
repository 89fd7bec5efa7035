/*
 * Drives the console's gRPC backend against real service processes, without a window. Most tests
 * share one process started before the first of them, while session, backend and counting sign-in
 * client are rebuilt around each test. Because the service keeps what earlier tests wrote, a test
 * looks up an active device afresh instead of assuming one. Tests that need other start options, a
 * terminal or a refused start launch a process of their own.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "activation/v1/activation.pb.h"
#include "api/activation_api.h"
#include "api/assurance_api.h"
#include "api/device_watch.h"
#include "core/build_config.h"
#include "core/session.h"
#include "dev_service_console.h"
#include "dev_service_process.h"
#include "grpc/grpc_backend.h"
#include "interactive_shell.h"
#include "settle.h"
#include "test_certs.h"
#include "update/manifest_updater.h"
#include "update/updater.h"

namespace v1 = varnet::activation::v1;

// The slots run in the order declared here, which matters because they change the state of one
// shared service.
class DevServiceIntegrationTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void signInReadAndWrite();
  void staleWriteIsRefusedWithTheCurrentDevice();
  void expiredTokenRefreshesOnceAndRetriesWithTheSameKey();
  void refusedRefreshSignsTheSessionOut();
  void watchDeliversEventsAndResumesAfterFromSeq();
  void ownerReachesTheAssuranceService();
  void logoutIsSentOnce();
  void updateSignalsFromTheServiceReachTheUpdater();
  void backgroundServiceWasStoppedByTheTerminal();
  void nonLoopbackHostWasAccepted_data();
  void nonLoopbackHostWasAccepted();

 private:
  // Signs the test's session in through the counting client; a failed login gives a default state
  // and leaves the session untouched.
  SessionState signIn(const QString& operatorId, const QString& user);
  // Gives a default device with an empty id when none is found, so callers check the id before
  // using it.
  v1::Device someActiveDevice();

  // Lives across all tests, unlike the three members below.
  std::unique_ptr<DevServiceProcess> m_service;
  std::unique_ptr<Session> m_session;
  std::unique_ptr<GrpcBackend> m_backend;
  // Sits between the session and the backend's own client, so refreshes and sign-outs the session
  // triggers can be counted.
  std::unique_ptr<CountingAuth> m_auth;
};

void DevServiceIntegrationTest::initTestCase() {
  m_service = std::make_unique<DevServiceProcess>();
  QVERIFY2(m_service->waitReady(), m_service->log().constData());
}

// Runs before each test, so the counters start at zero and no sign-in carries over. The order
// follows the pointers: the backend needs the session, the counter needs the backend's client, and
// the session is given the counter last.
void DevServiceIntegrationTest::init() {
  m_session = std::make_unique<Session>();
  const GrpcBackend::Options options = devServiceBackendOptions(*m_service);
  m_backend = std::make_unique<GrpcBackend>(m_session.get(), testcerts::pinnedAuthority(), options);
  m_auth = std::make_unique<CountingAuth>(m_backend->auth());
  m_session->setAuth(m_auth.get());
}

// The backend goes first because it points at the session, and the session goes before the counter
// because it points at that.
void DevServiceIntegrationTest::cleanup() {
  m_backend.reset();
  m_session.reset();
  m_auth.reset();
}

SessionState DevServiceIntegrationTest::signIn(const QString& operatorId, const QString& user) {
  const auto result = settle(m_auth->login(devServiceLogin(operatorId, user)));
  if (!result.value) return {};
  m_session->signIn(*result.value);
  return *result.value;
}

v1::Device DevServiceIntegrationTest::someActiveDevice() {
  const auto page = settle(m_backend->activation()->listDevices({}, {v1::DEVICE_STATUS_ACTIVE}));
  if (!page.value || page.value->devices().empty()) {
    // The reason is logged here, since the caller only sees an empty id.
    qWarning() << "no device:"
               << (page.errorAs<ApiException>() ? page.errorAs<ApiException>()->what() : "empty");
    return {};
  }
  return page.value->devices(0);
}

void DevServiceIntegrationTest::signInReadAndWrite() {
  const SessionState state = signIn(QStringLiteral("demo-b"), QStringLiteral("anvik"));
  QVERIFY(!state.accessToken.isEmpty());
  QCOMPARE(state.operatorId, QStringLiteral("demo-b"));
  QCOMPARE(state.subject, QStringLiteral("anvik"));

  const v1::Device device = someActiveDevice();
  QVERIFY(!device.id().empty());
  // The listing holds devices of the operator that signed in.
  QCOMPARE(device.operator_id(), std::string("demo-b"));

  const auto suspended =
      settle(m_backend->activation()->suspendDevice({.deviceId = QString::fromStdString(device.id()),
                                                     .expectedVersion = device.version(),
                                                     .reason = QStringLiteral("integration test"),
                                                     .idempotencyKey = {}}));
  QVERIFY(!suspended.error);
  QCOMPARE(suspended.value->status(), v1::DEVICE_STATUS_SUSPENDED);
  // A write raises the version, which is what the stale-write test below relies on.
  QVERIFY(suspended.value->version() > device.version());

  // The service journalled the write.
  const auto journal = settle(m_backend->activation()->listJournal(QString::fromStdString(device.id())));
  QVERIFY(!journal.error);
  QVERIFY(!journal.value->entries().empty());
}

void DevServiceIntegrationTest::staleWriteIsRefusedWithTheCurrentDevice() {
  signIn(QStringLiteral("demo-b"), QStringLiteral("anvik"));
  const v1::Device device = someActiveDevice();
  QVERIFY(!device.id().empty());
  const DeviceWriteArgs write{.deviceId = QString::fromStdString(device.id()),
                              .expectedVersion = device.version(),
                              .reason = QStringLiteral("first"),
                              .idempotencyKey = {}};
  QVERIFY(!settle(m_backend->activation()->suspendDevice(write)).error);

  // Resuming suits a device that was just suspended, so the old version is what stands in the way.
  // With the device at version 3 before and 4 after the first write, this call still claims 3.
  DeviceWriteArgs stale = write;
  stale.reason = QStringLiteral("second");
  const auto refused = settle(m_backend->activation()->resumeDevice(stale)).errorAs<ApiException>();
  QVERIFY(refused);
  QCOMPARE(refused->code(), ApiException::kAborted);
  // The refusal itself carries the present record, so a caller can show it without another read.
  QVERIFY(refused->current());
  QCOMPARE(refused->current()->id(), device.id());
  QVERIFY(refused->current()->version() > device.version());
}

void DevServiceIntegrationTest::expiredTokenRefreshesOnceAndRetriesWithTheSameKey() {
  signIn(QStringLiteral("demo-b"), QStringLiteral("anvik"));
  const v1::Device device = someActiveDevice();
  QVERIFY(!device.id().empty());
  const QString firstToken = m_session->state()->accessToken;

  // The service's clock passes the access token's life; the console's does not.
  m_service->advanceClock(16 * 60);
  // Fixed here so that both calls below send the same key.
  const QString key = QStringLiteral("0f4b7a0e-5a7c-4c1e-9d59-3f0e8b1d2c77");
  const auto suspended =
      settle(m_backend->activation()->suspendDevice({.deviceId = QString::fromStdString(device.id()),
                                                     .expectedVersion = device.version(),
                                                     .reason = QStringLiteral("after expiry"),
                                                     .idempotencyKey = key}));
  QVERIFY(!suspended.error);
  // The caller sees one successful call, although a refresh took place inside it.
  QCOMPARE(m_auth->refreshes, 1);
  QVERIFY(m_session->state()->accessToken != firstToken);

  // The same key again is the same write to the service: it answers as before.
  const auto repeated =
      settle(m_backend->activation()->suspendDevice({.deviceId = QString::fromStdString(device.id()),
                                                     .expectedVersion = device.version(),
                                                     .reason = QStringLiteral("after expiry"),
                                                     .idempotencyKey = key}));
  QVERIFY(!repeated.error);
  // An unchanged version shows that the second call did not write again.
  QCOMPARE(repeated.value->version(), suspended.value->version());
  // Still one: the repeated call ran on the token fetched by the first.
  QCOMPARE(m_auth->refreshes, 1);
}

// Both tokens are replaced, so the call is refused and the refresh that should rescue it is
// refused too. The session must then end with its standard message after a single refresh, not
// keep trying.
void DevServiceIntegrationTest::refusedRefreshSignsTheSessionOut() {
  SessionState state = signIn(QStringLiteral("demo-b"), QStringLiteral("anvik"));
  state.accessToken = QStringLiteral("forged-access");
  state.refreshToken = QStringLiteral("forged-refresh");
  // Signing in with a state just stores it locally, which is how the forged tokens get into use.
  m_session->signIn(state);

  const auto result = settle(m_backend->activation()->listPackages());
  const auto error = result.errorAs<ApiException>();
  QVERIFY(error);
  QCOMPARE(error->code(), ApiException::kUnavailable);
  QVERIFY(error->message().startsWith(QStringLiteral("Error making call: ")));
  QVERIFY(!m_session->isSignedIn());
  QCOMPARE(m_session->message(), std::optional<QString>(QString::fromLatin1(Session::kSessionEndedMessage)));
  QCOMPARE(m_auth->refreshes, 1);
}

void DevServiceIntegrationTest::watchDeliversEventsAndResumesAfterFromSeq() {
  signIn(QStringLiteral("demo-b"), QStringLiteral("anvik"));
  const v1::Device device = someActiveDevice();
  QVERIFY(!device.id().empty());

  // Declared before the watch, so the list outlives the object whose signal appends to it.
  QList<v1::DeviceEvent> events;
  auto watch = m_backend->activation()->watchDevices(0);
  connect(watch.get(), &DeviceWatch::received, this,
          [&](const v1::DeviceEvent& event) { events.append(event); });
  QVERIFY(!settle(m_backend->activation()->suspendDevice({.deviceId = QString::fromStdString(device.id()),
                                                          .expectedVersion = device.version(),
                                                          .reason = QStringLiteral("watched"),
                                                          .idempotencyKey = {}}))
               .error);
  // Starting from 0 can also bring events of earlier tests, so the device is searched for among
  // them instead of expected first.
  QTRY_VERIFY(std::any_of(events.begin(), events.end(),
                          [&](const v1::DeviceEvent& e) { return e.device().id() == device.id(); }));
  // Ends the first watch before the last sequence number is read.
  watch.reset();

  const qint64 last = events.last().seq();
  QList<v1::DeviceEvent> resumed;
  // The number given is the last one already seen, and delivery starts after it: with a last event
  // of 7 this asks from 6, and 7 must come first.
  auto again = m_backend->activation()->watchDevices(last - 1);
  connect(again.get(), &DeviceWatch::received, this,
          [&](const v1::DeviceEvent& event) { resumed.append(event); });
  QTRY_VERIFY(!resumed.isEmpty());
  QCOMPARE(resumed.first().seq(), last);
  for (const auto& event : resumed) QVERIFY(event.seq() >= last);
}

// Signs in under a different operator and user than the other tests, then makes two calls on the
// assurance endpoint.
void DevServiceIntegrationTest::ownerReachesTheAssuranceService() {
  signIn(QStringLiteral("demo-a"), QStringLiteral("cadmo"));
  const auto release = settle(m_backend->assurance()->getRelease());
  QVERIFY2(!release.error, release.errorAs<ApiException>() ? release.errorAs<ApiException>()->what() : "");
  const auto verdict = settle(m_backend->assurance()->verifyJournalChain({}, 0));
  QVERIFY(!verdict.error);
  QVERIFY(verdict.value->ok());
}

void DevServiceIntegrationTest::logoutIsSentOnce() {
  signIn(QStringLiteral("demo-b"), QStringLiteral("anvik"));
  // The log belongs to the shared process, so only what is added after this point counts.
  const QByteArray before = m_service->log();
  m_session->signOut();
  QCOMPARE(m_auth->logouts, 1);
  // The sign-out reaches the service, and its log reaches the test, some time after signOut
  // returns.
  QTRY_VERIFY(m_service->log().size() > before.size() &&
              m_service->log().mid(before.size()).contains("logout"));
  QCOMPARE(m_service->log().mid(before.size()).count("logout"), 1);
}

void DevServiceIntegrationTest::updateSignalsFromTheServiceReachTheUpdater() {
  // A separate process, because the latest and minimum builds are given as start options.
  DevServiceProcess signalling(QStringList{QStringLiteral("--latest"), QStringLiteral("1.1.0+12"),
                                           QStringLiteral("--minimum"), QStringLiteral("11")});
  QVERIFY(signalling.waitReady());
  ManifestUpdater::Options updaterOptions = ManifestUpdater::defaults(AppIdentity::program());
  updaterOptions.manifestUrl = QUrl(QStringLiteral("https://127.0.0.1:1/manifest.json"));
  updaterOptions.updateDir = QDir::tempPath() + QStringLiteral("/orvel-dev-service-test");
  Updater updater(std::make_unique<ManifestUpdater>(updaterOptions));

  // Written out here because the shared helper's options supply no updater.
  GrpcBackend::Options options;
  options.activation = Endpoint{.host = QStringLiteral("127.0.0.1"),
                                .port = signalling.activationPort(),
                                .authority = QString::fromUtf8(buildconfig::kActivationTlsName)};
  options.assurance = Endpoint{.host = QStringLiteral("127.0.0.1"),
                               .port = signalling.assurancePort(),
                               .authority = QString::fromUtf8(buildconfig::kAssuranceTlsName)};
  // Captures the updater by reference, which holds because it is declared before the backend and
  // so destroyed after it.
  options.updaterLookup = [&updater] { return &updater; };
  Session session;
  GrpcBackend backend(&session, testcerts::pinnedAuthority(), options);
  session.setAuth(backend.auth());
  const auto signedIn =
      settle(backend.auth()->login(devServiceLogin(QStringLiteral("demo-b"), QStringLiteral("anvik"))));
  QVERIFY(signedIn.value);
  session.signIn(*signedIn.value);

  // The service no longer serves build 10: the call is refused, and its headers still count.
  const auto refused = settle(backend.activation()->listPackages()).errorAs<ApiException>();
  QVERIFY(refused);
  QCOMPARE(refused->code(), ApiException::kFailedPrecondition);
  // Polled, since the decision may change after the refused call has returned.
  QTRY_COMPARE(updater.decision().need, UpdateNeed::Mandatory);
  QVERIFY(updater.decision().message.contains(QStringLiteral("11")));
}

// Starts the service as a background job of an interactive shell, types another command into that
// shell, and then expects a sign-in to be answered: the service must still be running and serving.
void DevServiceIntegrationTest::backgroundServiceWasStoppedByTheTerminal() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString output = dir.filePath(QStringLiteral("devservice.out"));
  InteractiveShell shell;
  QVERIFY(shell.started());
  QVERIFY(shell.waitFor("$ ", 10'000));
  // As the README starts it: in the background of an interactive shell, its input the terminal.
  shell.type(QByteArrayLiteral(ORVEL_DEVSERVICE_PATH) + " --activation-port 0 --assurance-port 0 --quiet > " +
             output.toUtf8() + " 2>&1 &\necho service-pid=$!:$((6*7))\n");
  // The terminal echoes the typed line too; only the shell's output reads ":42".
  QVERIFY2(shell.waitFor(":42\r\n", 10'000), shell.screen().constData());
  const QByteArray& screen = shell.screen();
  // The last match is the shell's output, not the echo of the typed line; 12 is the length of the
  // marker. From "service-pid=4321:42" the text up to the colon gives 4321.
  const qsizetype at = screen.lastIndexOf("service-pid=") + 12;
  const pid_t pid = screen.mid(at, screen.indexOf(':', at) - at).toInt();
  // Needed before the guard below: kill with 0 or a negative number would signal whole process
  // groups, and toInt gives 0 for text that is not a number.
  QVERIFY(pid > 0);
  // A failed QVERIFY returns from the test, so the process is killed by a guard and not by a last
  // line.
  const auto stopService = qScopeGuard([pid] {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  });

  QByteArray ports;
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        QFile file(output);
        // The file is read anew on each poll; one that cannot be opened counts as empty and the
        // wait goes on.
        ports = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return ports.contains("ready\n");
      }(),
      20'000);
  // Skips the 16 characters of the marker and reads to the end of the line, so
  // "activation-port=50123" gives 50123.
  const qsizetype portAt = ports.indexOf("activation-port=") + 16;
  const quint16 port = static_cast<quint16>(ports.mid(portAt, ports.indexOf('\n', portAt) - portAt).toUInt());

  // The next command typed into the same shell.
  shell.type("echo next-$((40+2))\n");
  // The echo of the typed line shows the arithmetic unevaluated, so "next-42" proves the shell ran
  // the command.
  QVERIFY2(shell.waitFor("next-42", 10'000), shell.screen().constData());

  Session session;
  GrpcBackend::Options options;
  options.activation = Endpoint{.host = QStringLiteral("127.0.0.1"),
                                .port = port,
                                .authority = QString::fromUtf8(buildconfig::kActivationTlsName)};
  options.updaterLookup = [] { return nullptr; };
  GrpcBackend backend(&session, testcerts::pinnedAuthority(), options);
  // Allows 30 s for the answer; if there is none, the next check reports the error text.
  const auto signedIn = settle(
      backend.auth()->login(devServiceLogin(QStringLiteral("demo-b"), QStringLiteral("anvik"))), 30'000);
  QVERIFY2(signedIn.value,
           signedIn.errorAs<ApiException>() ? signedIn.errorAs<ApiException>()->what() : "no answer");
  QVERIFY(!signedIn.value->accessToken.isEmpty());
}

// Each row is a host the service must refuse, among them "localhost": a name is turned down even
// though it commonly resolves to loopback.
void DevServiceIntegrationTest::nonLoopbackHostWasAccepted_data() {
  QTest::addColumn<QString>("host");
  QTest::newRow("every IPv4 address") << "0.0.0.0";
  QTest::newRow("every IPv6 address") << "::";
  QTest::newRow("a host's address") << "192.0.2.1";
  QTest::newRow("a name") << "localhost";
}

// Expects the service to refuse the host: it exits by itself with code 2, mentions loopback on its
// error output and does not report being ready.
void DevServiceIntegrationTest::nonLoopbackHostWasAccepted() {
  QFETCH(QString, host);
  QProcess service;
  service.start(QStringLiteral(ORVEL_DEVSERVICE_PATH),
                {QStringLiteral("--host"), host, QStringLiteral("--activation-port"), QStringLiteral("0"),
                 QStringLiteral("--assurance-port"), QStringLiteral("0"), QStringLiteral("--quiet")});
  // A service that accepted the host would keep running and fail here.
  QVERIFY(service.waitForFinished(20'000));
  // Checked first because an exit code means nothing after a crash.
  QCOMPARE(service.exitStatus(), QProcess::NormalExit);
  QCOMPARE(service.exitCode(), 2);
  QVERIFY(service.readAllStandardError().contains("loopback"));
  QVERIFY(!service.readAllStandardOutput().contains("ready"));
}

// No widgets are used here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(DevServiceIntegrationTest)
#include "dev_service_integration_test.moc"
