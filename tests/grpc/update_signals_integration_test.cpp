/*
 * Runs the live backend against a development service process and follows what the service says
 * about versions into the registered updater, its decision and the update layer. Each test starts
 * a service whose flags choose its behaviour, signs a Console in and makes ordinary calls through
 * settle. The updater reacts on its own time, so its state is polled rather than read at once. The
 * updater is registered in init, before any Console is built, and must be gone again after
 * cleanup.
 */
#include <nlohmann/json.hpp>

#include <limits>

#include <QCryptographicHash>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "api/activation_api.h"
#include "api/assurance_api.h"
#include "api/device_watch.h"
#include "core/session.h"
#include "dev_service_console.h"
#include "dev_service_process.h"
#include "grpc/grpc_backend.h"
#include "settle.h"
#include "test_certs.h"
#include "ui/update/update_host.h"
#include "update/https_test_server.h"
#include "update/manifest_updater.h"
#include "update/test_signer.h"
#include "update/updater.h"

namespace {

using Json = nlohmann::ordered_json;

const QString kManifestPath = QStringLiteral("/manifest.json");

// A console as the program builds one: the live backend with its channels' default updater
// lookup, which yields the registered updater.
struct Console {
  // With withUpdater false the lookup yields null, which makes a console that has no version to
  // name.
  explicit Console(const DevServiceProcess& service, bool withUpdater = true) {
    GrpcBackend::Options options = devServiceBackendOptions(service);
    // Clears whatever lookup the shared options carry; an empty one leaves the backend on its
    // default, the registered updater.
    options.updaterLookup = {};
    if (!withUpdater) options.updaterLookup = [] { return nullptr; };
    backend = std::make_unique<GrpcBackend>(&session, testcerts::pinnedAuthority(), options);
    session.setAuth(backend->auth());
  }

  // False covers a refusal and a timeout alike, since settle leaves value empty in both. The
  // session is touched only on success.
  bool signIn(const QString& operatorId, const QString& user) {
    const auto result = settle(backend->auth()->login(devServiceLogin(operatorId, user)));
    if (!result.value) return false;
    session.signIn(*result.value);
    return true;
  }

  // Declared before backend, so it is destroyed after it: the backend is built with a pointer to
  // this session.
  Session session;
  std::unique_ptr<GrpcBackend> backend;
};

// The text of the shown label keyed name in the layer (the card and the blocking screen share keys).
QString shownText(QWidget& layer, const QString& name) {
  // isVisible also needs every ancestor on show, so the layer must be shown before this is asked.
  // Labels sharing the key on a hidden part are passed over.
  for (QLabel* label : layer.findChildren<QLabel*>(name))
    if (label->isVisible()) return label->text();
  // An empty text when no such label shows lets callers poll until one appears.
  return {};
}

}  // namespace

// The update signals of the development service, through the program's own channels into its
// registered updater, as a screen's calls carry them.
class UpdateSignalsIntegrationTest final : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs init and cleanup around each test function and around each data row, so no row
  // inherits an updater.
  void init();
  void cleanup();
  void everyCallCarriesTheApplicationHeader();
  void olderBuildIsRefusedAndMadeToUpdate();
  void refusalTextArrivesAsTheServiceWroteIt_data();
  void refusalTextArrivesAsTheServiceWroteIt();
  void newerBuildStartsOneCheckAndTheOfferFollows();
  void watchHeadersCountWhileTheStreamIsOpen();

 private:
  void makeUpdater();
  QString manifest() const;

  // The store and the signer live as long as the test object, so the address and the key stay the
  // same between tests; only the counts are cleared.
  HttpsTestServer m_store;
  TestSigner m_signer;
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<Updater> m_updater;
};

// The manifest is served before the updater exists, so the first check finds it. Clearing the
// counts lets a test expect exactly 1 request however many earlier tests made.
void UpdateSignalsIntegrationTest::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
  m_store.serve(kManifestPath, manifest().toUtf8());
  m_store.clearCounts();
  makeUpdater();
}

void UpdateSignalsIntegrationTest::cleanup() {
  // Destroying the updater must also take back its registration; otherwise the next test's console
  // would look up a dead object.
  m_updater.reset();
  QVERIFY(!Updater::installed());
}

// Starts from the program's own defaults and replaces the address, the directory, the accepted key
// and the quit step.
void UpdateSignalsIntegrationTest::makeUpdater() {
  ManifestUpdater::Options options = ManifestUpdater::defaults(AppIdentity::program());
  options.manifestUrl = m_store.url(kManifestPath);
  options.updateDir = m_dir->filePath(QStringLiteral("update"));
  // The verifier knows one key, the test signer's, so a manifest signed by anything else would not
  // pass.
  options.verifier = ManifestVerifier({{QStringLiteral("apps-1"), m_signer.publicKeyBase64()}});
  // QFAIL here leaves just the lambda, but it still marks the running test as failed.
  options.quitApp = [] { QFAIL("nothing here installs"); };
  m_updater = std::make_unique<Updater>(std::make_unique<ManifestUpdater>(options));
  m_updater->registerInstance();
}

// Build 12, "1.1.0", for this program's id and bundle.
QString UpdateSignalsIntegrationTest::manifest() const {
  // The archive is these three bytes, so zip_size comes out as 3 and the hash is taken from the
  // same bytes.
  const QByteArray archive("zip");
  const Json release{
      {"version", "1.1.0"},
      {"build", 12},
      {"zip_url", m_store.url(QStringLiteral("/orvel-12.zip")).toString().toStdString()},
      {"zip_sha256", QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex().toStdString()},
      {"zip_size", archive.size()},
      {"notes", "Better."}};
  const AppIdentity identity = AppIdentity::program();
  // The doubled braces around the app entry matter: a list holding one string-keyed pair becomes
  // an object, while the bare pair would become a two-element array.
  const Json payload{
      {"schema", 1},
      {"seq", 1},
      {"apps",
       {{identity.id.toStdString(), {{"bundle_id", identity.bundleId.toStdString()}, {"latest", release}}}}}};
  return m_signer.envelope(QByteArray::fromStdString(payload.dump()));
}

void UpdateSignalsIntegrationTest::everyCallCarriesTheApplicationHeader() {
  DevServiceProcess service(QStringList{QStringLiteral("--require-app")});
  QVERIFY2(service.waitReady(), service.log().constData());
  Console console(service);
  QVERIFY(console.signIn(QStringLiteral("demo-a"), QStringLiteral("cadmo")));

  QVERIFY(!settle(console.backend->activation()->listPackages()).error);
  QVERIFY(!settle(console.backend->assurance()->getRelease()).error);
  auto watch = console.backend->activation()->watchDevices(0);
  // The listing, the release query and the watch make three. The sign-in is not among them; this
  // service lets it through without a version too, as the second console shows.
  QTRY_COMPARE_WITH_TIMEOUT(service.log().count("x-varnet-app:"), 3, 20'000);
  QVERIFY(watch->isActive());
  console.session.signOut();
  // Signing out makes the fourth call in the background, so its trace is awaited before the final
  // count.
  QTRY_VERIFY_WITH_TIMEOUT(service.log().contains("logout 1"), 20'000);

  const QByteArray log = service.log();
  QCOMPARE(log.count("x-varnet-app:"), 4);
  // Equal totals mean no call sent another value. The newline closes the match, so a build such as
  // 100 would not pass for 10.
  QCOMPARE(log.count("x-varnet-app: orvel/1.0.0+10\n"), 4);

  // A console that names no version is refused by such a service.
  Console anonymous(service, false);
  QVERIFY(anonymous.signIn(QStringLiteral("demo-a"), QStringLiteral("cadmo")));
  const auto refused = settle(anonymous.backend->activation()->listPackages()).errorAs<ApiException>();
  QVERIFY(refused);
  QCOMPARE(refused->code(), ApiException::kFailedPrecondition);
  QTRY_VERIFY_WITH_TIMEOUT(service.log().contains("x-varnet-app: (none)\n"), 20'000);
}

void UpdateSignalsIntegrationTest::olderBuildIsRefusedAndMadeToUpdate() {
  DevServiceProcess service(QStringList{QStringLiteral("--minimum"), QStringLiteral("11")});
  QVERIFY2(service.waitReady(), service.log().constData());
  Console console(service);
  QVERIFY(console.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
  // Signing in alone must not have raised anything, so the change below comes from the refused
  // call.
  QCOMPARE(m_updater->decision().need, UpdateNeed::None);
  UpdateHost layer(new QWidget, m_updater.get());
  layer.resize(800, 600);
  layer.show();

  const auto refused = settle(console.backend->activation()->listPackages()).errorAs<ApiException>();
  QVERIFY(refused);
  QCOMPARE(refused->code(), ApiException::kFailedPrecondition);
  // The caller's exception and the updater's decision arrive separately, hence the wait. Once the
  // need is Mandatory its message is compared directly.
  QTRY_COMPARE(m_updater->decision().need, UpdateNeed::Mandatory);
  QCOMPARE(m_updater->decision().message,
           QStringLiteral("The server requires build 11 or newer (this is build 10)."));
  QTRY_COMPARE(shownText(layer, QStringLiteral("update-reason")),
               QStringLiteral("The server requires build 11 or newer (this is build 10)."));
}

void UpdateSignalsIntegrationTest::refusalTextArrivesAsTheServiceWroteIt_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("message");
  QTest::newRow("plain") << QStringLiteral("Please update Orvel.") << QStringLiteral("Please update Orvel.");
  // gRPC percent-encodes these on the wire and decodes them again.
  QTest::newRow("beyond ASCII") << QStringLiteral("Bitte aktualisieren — nötig, 更新")
                                << QStringLiteral("Bitte aktualisieren — nötig, 更新");
  QTest::newRow("percent sign") << QStringLiteral("100 % required") << QStringLiteral("100 % required");
  // Decoded once more, these would read "AB".
  QTest::newRow("what looks like an escape")
      << QStringLiteral("Code %41%42") << QStringLiteral("Code %41%42");
  // An empty text must still give the person a sentence, so a fixed one is expected in its place.
  QTest::newRow("nothing after the marker")
      << QString() << QStringLiteral("The server refused this version.");
}

void UpdateSignalsIntegrationTest::refusalTextArrivesAsTheServiceWroteIt() {
  QFETCH(QString, text);
  QFETCH(QString, message);
  DevServiceProcess service(QStringList{QStringLiteral("--refuse"), text});
  QVERIFY2(service.waitReady(), service.log().constData());
  Console console(service);
  QVERIFY(console.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));

  QVERIFY(settle(console.backend->activation()->listPackages()).errorAs<ApiException>());
  QTRY_COMPARE(m_updater->decision().need, UpdateNeed::Mandatory);
  QCOMPARE(m_updater->decision().message, message);
}

void UpdateSignalsIntegrationTest::newerBuildStartsOneCheckAndTheOfferFollows() {
  DevServiceProcess service(QStringList{QStringLiteral("--latest"), QStringLiteral("1.1.0+12")});
  QVERIFY2(service.waitReady(), service.log().constData());
  Console console(service);
  QVERIFY(console.signIn(QStringLiteral("demo-a"), QStringLiteral("cadmo")));
  UpdateHost layer(new QWidget, m_updater.get());
  layer.resize(800, 600);
  layer.show();

  // Six answers come from a service announcing build 12 to build 10, yet the store must see one
  // manifest request.
  for (int i = 0; i < 3; ++i) {
    QVERIFY(!settle(console.backend->activation()->listPackages()).error);
    QVERIFY(!settle(console.backend->assurance()->getRelease()).error);
  }
  QTRY_COMPARE_WITH_TIMEOUT(m_updater->decision().need, UpdateNeed::Optional, 20'000);
  // Checked first because the next lines dereference the optional release.
  QVERIFY(m_updater->decision().release);
  QCOMPARE(m_updater->decision().release->version, QStringLiteral("1.1.0"));
  QCOMPARE(m_updater->decision().release->build, 12);
  QVERIFY(!m_updater->error());
  QTRY_COMPARE(shownText(layer, QStringLiteral("update-title")), QStringLiteral("Orvel 1.1.0 is available"));

  // Later answers with the same signal start nothing more.
  QVERIFY(!settle(console.backend->activation()->listPackages()).error);
  // Waits out any check still under way, so a second request could not slip in after the count.
  QTRY_COMPARE(m_updater->phase(), UpdatePhase::Idle);
  QCOMPARE(m_store.requestCount(kManifestPath), 1);
}

// The service sends a watch's headers as soon as the stream opens; with no demo activity nothing
// else arrives, so only those headers can start the check.
void UpdateSignalsIntegrationTest::watchHeadersCountWhileTheStreamIsOpen() {
  DevServiceProcess service(QStringList{QStringLiteral("--latest"), QStringLiteral("1.1.0+12")});
  QVERIFY2(service.waitReady(), service.log().constData());
  Console console(service);
  QVERIFY(console.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));

  int events = 0;
  // From past every sequence number: no earlier event is replayed either.
  auto watch = console.backend->activation()->watchDevices(std::numeric_limits<qint64>::max());
  connect(watch.get(), &DeviceWatch::received, this, [&events] { ++events; });
  QTRY_COMPARE_WITH_TIMEOUT(m_updater->decision().need, UpdateNeed::Optional, 20'000);
  QCOMPARE(m_store.requestCount(kManifestPath), 1);
  // A stream still open with no event received shows the signal was taken from the headers, not
  // from a message or the stream's end.
  QVERIFY(watch->isActive());
  QCOMPARE(events, 0);
}

// The moc output is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(UpdateSignalsIntegrationTest)
#include "update_signals_integration_test.moc"
