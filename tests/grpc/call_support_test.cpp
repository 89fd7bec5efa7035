/*
 * Runs calls of the live gRPC backend against test servers on loopback TLS and checks both ends:
 * the value or ApiException the caller gets, and the calls the server recorded. Each case builds
 * its own BackendFixture with a handler that answers, refuses or holds calls, signs a session in
 * where the case needs one, and then drives an API object through settle(), a QTRY wait or a
 * coroutine. The session supplies the token and the operator, and the fixture's auth decides how a
 * token refresh goes. Deadlines, ports, the trusted authority and the clock are changed through
 * the fixture before the call they affect.
 */
#include <optional>

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "activation/v1/activation.pb.h"
#include "api/activation_api.h"
#include "api/assurance_api.h"
#include "api/device_watch.h"
#include "backend_fixture.h"
#include "core/api_exception.h"
#include "core/auth_api.h"
#include "google/rpc/status.pb.h"
#include "grpc/call_support.h"
#include "settle.h"
#include "update/manifest_updater.h"
#include "update/updater.h"

namespace v1 = varnet::activation::v1;

namespace {

// gRPC's full method names, "/package.Service/Method", by which the server's recorded calls are
// picked out. Cases that expect nothing to arrive ask for calls() without a name, so that a call
// to another method would show as well.
const std::string kGetDevice = "/varnet.activation.v1.ActivationService/GetDevice";
const std::string kSuspend = "/varnet.activation.v1.ActivationService/SuspendDevice";
const std::string kLogout = "/varnet.activation.v1.AuthService/Logout";

// Sets only an id and a version. The version is 7, the same as the expectedVersion the suspend
// cases send.
GrpcTestServer::Reply device(const std::string& id = "dev-1") {
  v1::Device answer;
  answer.set_id(id);
  answer.set_version(7);
  return GrpcTestServer::answer(answer);
}

// Refuses every token but the refreshed ones.
GrpcTestServer::Reply onlyFreshTokens(const GrpcTestServer::Call& call) {
  // rfind() from position 0 can match only at the start, so this is a prefix test: "Bearer
  // fresh-1" gives 0 and is answered, "Bearer stale" gives npos and is refused.
  if (call.header("authorization").rfind("Bearer fresh-", 0) != 0) {
    return GrpcTestServer::refuse(grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "token expired"));
  }
  return device();
}

// Builds the third argument of grpc::Status: a serialized google.rpc.Status whose details hold the
// ErrorDetail packed as an Any, which records its type. The inner code is ABORTED for every
// caller, even where the outer status is UNAVAILABLE, and the cases expect the outer code in the
// ApiException.
std::string statusWithDetail(const v1::ErrorDetail& detail) {
  google::rpc::Status status;
  status.set_code(grpc::StatusCode::ABORTED);
  status.add_details()->PackFrom(detail);
  return status.SerializeAsString();
}

// An updater whose manifest checks fail at once on a closed loopback port.
ManifestUpdater::Options quietUpdater() {
  ManifestUpdater::Options options = ManifestUpdater::defaults(AppIdentity::program());
  options.manifestUrl = QUrl(QStringLiteral("https://127.0.0.1:1/manifest.json"));
  // A directory of its own under the temporary path, so that these updaters do not work in the one
  // defaults() names.
  options.updateDir = QDir::tempPath() + QStringLiteral("/orvel-call-support-test");
  return options;
}

}  // namespace

// QtTest runs each private slot as a case, except those ending in _data: such a slot fills the
// table for the slot of the same name without the suffix, which then runs once per row. There is
// no init() or cleanup(), so whatever a case needs it must build itself.
class CallSupportTest final : public QObject {
  Q_OBJECT

 private slots:
  void readCarriesTokenOperatorHeaderAndNoKey();
  void tokenAboutToExpireIsRefreshedBeforeTheCall();
  void unauthenticatedRetriesOnceWithAForcedRefresh_data();
  void unauthenticatedRetriesOnceWithAForcedRefresh();
  void refusedRefreshSignsOutAndEndsTheCall();
  void refreshFailingWithANonStandardExceptionEndsTheCall();
  void callsWhileSignedOutNeverReachTheService();
  void serviceRefusalBecomesApiExceptionWithDetail();
  void unaryCallsHaveADeadline();
  void destroyingTheBackendCancelsARunningCall();
  void nextOperatorUsesTheSameChannels();
  void channelRefusesAnotherAuthority_data();
  void channelRefusesAnotherAuthority();
  void updateSignalsReachTheUpdater();
  void logoutSendsTheEndedTokenWithAnEmptyBody();
  void backendDestructionWaitedForAHeldLogout();
  void emptyAuthorityNeverFallsBackToTheEnvironmentsRoots_data();
  void emptyAuthorityNeverFallsBackToTheEnvironmentsRoots();
  void unreachedServiceLackedErrorConnecting_data();
  void unreachedServiceLackedErrorConnecting();
  void tokenRefreshOutlastedTheCallsDeadline();
  void tokenRefreshWasNotCountedAgainstTheDeadline();
  void connectionLivedPastItsLifetime();
};

// Follows one read from the session to the wire: the token travels as metadata, the operator
// inside the request's meta, and the idempotency key stays empty because a read changes nothing.
void CallSupportTest::readCarriesTokenOperatorHeaderAndNoKey() {
  BackendFixture fixture([](const auto&) { return device(); });
  Updater updater(std::make_unique<ManifestUpdater>(quietUpdater()));
  fixture.updater = &updater;
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("t1")));

  const auto result = settle(fixture.backend->activation()->getDevice(QStringLiteral("dev-1")));
  QVERIFY(result.done);
  QVERIFY(!result.error);
  QCOMPARE(result.value->id(), std::string("dev-1"));

  const auto calls = fixture.activation.calls(kGetDevice);
  QCOMPARE(calls.size(), std::size_t(1));
  QCOMPARE(calls[0].header("authorization"), std::string("Bearer t1"));
  QCOMPARE(calls[0].header("x-varnet-app"), AppIdentity::program().header().toStdString());
  QCOMPARE(calls[0].header(":authority"), std::string());  // not metadata; the authority is checked below
  const auto request = BackendFixture::request<v1::GetDeviceRequest>(calls[0]);
  QCOMPARE(request.meta().operator_id(), std::string("op-a"));
  QCOMPARE(request.meta().idempotency_key(), std::string());
  QCOMPARE(request.device_id(), std::string("dev-1"));
  // signedInAs() without a third argument gives a token with enough time left that no refresh is
  // due.
  QCOMPARE(fixture.auth.refreshCalls, 0);
  // The fixture holds a plain pointer, and updater, declared after it, is destroyed first. The
  // pointer is cleared while both still exist.
  fixture.updater = nullptr;
}

// The third argument of signedInAs() is the token's time left in seconds. Ten is few enough for
// the call to refresh first. The handler here accepts any token, so the refresh can only come from
// the expiry, and the single recorded call shows that "t1" was never sent.
void CallSupportTest::tokenAboutToExpireIsRefreshedBeforeTheCall() {
  BackendFixture fixture([](const auto&) { return device(); });
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("t1"), 10));

  const auto result = settle(fixture.backend->activation()->getDevice(QStringLiteral("dev-1")));
  QVERIFY(!result.error);
  QCOMPARE(fixture.auth.refreshCalls, 1);
  const auto calls = fixture.activation.calls(kGetDevice);
  QCOMPARE(calls.size(), std::size_t(1));
  QCOMPARE(calls[0].header("authorization"), std::string("Bearer fresh-1"));
}

void CallSupportTest::unauthenticatedRetriesOnceWithAForcedRefresh_data() {
  QTest::addColumn<bool>("write");
  // In both rows the two attempts must carry the same key. For the write that is what lets a
  // service recognise the second attempt as the first one repeated; for the read the key is empty
  // both times.
  QTest::newRow("write keeps its key") << true;
  QTest::newRow("read stays keyless") << false;
}

// The token is not near its expiry, so only the service's refusal can cause the refresh. "Bearer
// stale" is refused with UNAUTHENTICATED, one refresh yields "fresh-1", and the second attempt is
// answered. The caller sees success and nothing of the first refusal.
void CallSupportTest::unauthenticatedRetriesOnceWithAForcedRefresh() {
  QFETCH(bool, write);
  BackendFixture fixture(onlyFreshTokens);
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("stale")));
  ActivationApi* api = fixture.backend->activation();

  const std::string method = write ? kSuspend : kGetDevice;
  if (write) {
    // The key is left empty, so the one the service receives must have been made on the client
    // side.
    const auto result = settle(api->suspendDevice({.deviceId = QStringLiteral("dev-1"),
                                                   .expectedVersion = 7,
                                                   .reason = QStringLiteral("r"),
                                                   .idempotencyKey = {}}));
    QVERIFY(!result.error);
  } else {
    QVERIFY(!settle(api->getDevice(QStringLiteral("dev-1"))).error);
  }

  QCOMPARE(fixture.auth.refreshCalls, 1);
  const auto calls = fixture.activation.calls(method);
  QCOMPARE(calls.size(), std::size_t(2));
  QCOMPARE(calls[0].header("authorization"), std::string("Bearer stale"));
  QCOMPARE(calls[1].header("authorization"), std::string("Bearer fresh-1"));
  // Both rows are parsed as SuspendDeviceRequest, though the read sent a GetDeviceRequest.
  // Protobuf matches fields by number, so the read's row checks something only while meta has the
  // same number in both messages.
  const auto first = BackendFixture::request<v1::SuspendDeviceRequest>(calls[0]).meta().idempotency_key();
  const auto second = BackendFixture::request<v1::SuspendDeviceRequest>(calls[1]).meta().idempotency_key();
  QCOMPARE(first, second);
  QCOMPARE(first.size(), write ? std::size_t(36) : std::size_t(0));
}

// The service refuses the token and then the refresh is refused too. That must end the session,
// with the message shown to the operator, as well as the call.
void CallSupportTest::refusedRefreshSignsOutAndEndsTheCall() {
  BackendFixture fixture(onlyFreshTokens);
  fixture.auth.refreshFailure =
      ApiException(ApiException::kUnauthenticated, QStringLiteral("refresh refused"));
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("stale")));

  const auto result = settle(fixture.backend->activation()->getDevice(QStringLiteral("dev-1")));
  const auto error = result.errorAs<ApiException>();
  QVERIFY(error);
  // The caller gets UNAVAILABLE. The refresh's own UNAUTHENTICATED appears only inside the message
  // text.
  QCOMPARE(error->code(), ApiException::kUnavailable);
  QVERIFY(error->message().startsWith(QStringLiteral("Error making call: ApiException(UNAUTHENTICATED")));
  QVERIFY(!fixture.session->isSignedIn());
  QCOMPARE(fixture.session->message(),
           std::optional<QString>(QString::fromLatin1(Session::kSessionEndedMessage)));
  // The first attempt only: the second never reached the service.
  QCOMPARE(fixture.activation.calls(kGetDevice).size(), std::size_t(1));
}

// The refresh throws something that offers no message of its own, so the error's text is the fixed
// "an unknown failure". The call must still end with an ApiException and not leave its caller
// waiting.
void CallSupportTest::refreshFailingWithANonStandardExceptionEndsTheCall() {
  BackendFixture fixture(onlyFreshTokens);
  fixture.auth.refreshThrowsForeign = true;
  // Five seconds left: the call asks for a refresh first.
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("stale"), 5));

  const auto result = settle(fixture.backend->activation()->getDevice(QStringLiteral("dev-1")), 5000);
  // settle() returns after its limit even if the call has not ended, so done is checked first, to
  // tell a hang from a wrong error.
  QVERIFY(result.done);
  const auto error = result.errorAs<ApiException>();
  QVERIFY(error);
  QCOMPARE(error->code(), ApiException::kUnavailable);
  QCOMPARE(error->message(), QStringLiteral("Error making call: an unknown failure"));
  QVERIFY(fixture.activation.calls().empty());
}

// Nobody signs in here, so there is no token to send. The call fails on the client's side with the
// same "Error making call: " prefix as a failed refresh.
void CallSupportTest::callsWhileSignedOutNeverReachTheService() {
  BackendFixture fixture([](const auto&) { return device(); });
  const auto result = settle(fixture.backend->activation()->getDevice(QStringLiteral("dev-1")));
  const auto error = result.errorAs<ApiException>();
  QVERIFY(error);
  QCOMPARE(error->code(), ApiException::kUnavailable);
  QVERIFY(error->message().startsWith(QStringLiteral("Error making call: ")));
  QVERIFY(fixture.activation.calls().empty());
}

// The caller must see the ErrorDetail's contents, not just the bare status: its message replaces
// the status text "stale", and its current device, at version 9, shows what the service holds
// against the expected 7.
void CallSupportTest::serviceRefusalBecomesApiExceptionWithDetail() {
  v1::ErrorDetail detail;
  detail.set_reason(v1::ERROR_REASON_STALE_VERSION);
  detail.set_message("The device changed since you loaded it.");
  detail.mutable_current()->set_id("dev-1");
  detail.mutable_current()->set_version(9);
  // The handler reads detail by reference. It is declared before the fixture, so it outlives the
  // server that calls the handler.
  BackendFixture fixture([&](const auto&) -> GrpcTestServer::Reply {
    return GrpcTestServer::refuse(grpc::Status(grpc::StatusCode::ABORTED, "stale", statusWithDetail(detail)));
  });
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("t1")));

  const auto result =
      settle(fixture.backend->activation()->suspendDevice({.deviceId = QStringLiteral("dev-1"),
                                                           .expectedVersion = 7,
                                                           .reason = QStringLiteral("r"),
                                                           .idempotencyKey = {}}));
  const auto error = result.errorAs<ApiException>();
  QVERIFY(error);
  QCOMPARE(error->code(), ApiException::kAborted);
  QCOMPARE(error->reason(), v1::ERROR_REASON_STALE_VERSION);
  QCOMPARE(error->message(), QStringLiteral("The device changed since you loaded it."));
  QVERIFY(error->current());
  QCOMPARE(error->current()->version(), 9);
  // One recorded call: ABORTED is handed to the caller and not retried, unlike UNAUTHENTICATED.
  QCOMPARE(fixture.activation.calls(kSuspend).size(), std::size_t(1));
}

// The service never answers, so nothing but the client's deadline can end the call. The default of
// 20 seconds is checked as a constant, then cut to 200 ms for this backend so that the case is
// quick. It has to be set before the call starts.
void CallSupportTest::unaryCallsHaveADeadline() {
  BackendFixture fixture([](const auto&) { return GrpcTestServer::hold(); });
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("t1")));
  ActivationApi* api = fixture.backend->activation();
  QCOMPARE(fixture.backend->callSupport()->kUnaryDeadline, std::chrono::milliseconds(20'000));
  fixture.backend->callSupport()->setUnaryDeadline(std::chrono::milliseconds(200));

  const auto result = settle(api->getDevice(QStringLiteral("dev-1")));
  QVERIFY(result.errorAs<ApiException>());
  QCOMPARE(result.errorAs<ApiException>()->code(), ApiException::kDeadlineExceeded);
}

// The backend goes while a read waits on a silent service: the service sees the call cancelled,
// the destruction returns, and the read's late end reaches no one.
void CallSupportTest::destroyingTheBackendCancelsARunningCall() {
  BackendFixture fixture([](const auto&) { return GrpcTestServer::hold(); });
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("t1")));
  ActivationApi* api = fixture.backend->activation();
  // Past the test's own time limit: only the cancel can end the call in time.
  fixture.backend->callSupport()->setUnaryDeadline(std::chrono::minutes(10));
  // settle() would wait for the read to end, which must not happen here. capture() only starts it
  // and leaves the outcome in a shared object, which can still be looked at once the backend is
  // gone.
  auto read = std::make_shared<Settled<ActivationApi::Device>>();
  settledetail::capture<ActivationApi::Device>(api->getDevice(QStringLiteral("dev-1")), read);
  // The service must have the call before the backend goes. Otherwise there might be nothing on
  // its side to cancel, and cancelled() would stay at 0.
  QTRY_COMPARE(fixture.activation.calls(kGetDevice).size(), std::size_t(1));

  // api came from this backend and must not be used after this line.
  fixture.backend.reset();
  QTRY_COMPARE(fixture.activation.cancelled(), 1);
  // What the ended call held is released by queued invocations; none resumes the read.
  QCoreApplication::sendPostedEvents();
  QVERIFY(!read->done);
}

// The token and the operator are taken from the session for each call, not kept from the first
// sign-in. The same ActivationApi object therefore serves op-a and then op-b, and a pointer to it
// stays good across a sign-out.
void CallSupportTest::nextOperatorUsesTheSameChannels() {
  BackendFixture fixture([](const auto&) { return device(); });
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("token-a")));
  ActivationApi* api = fixture.backend->activation();
  QVERIFY(!settle(api->getDevice(QStringLiteral("dev-1"))).error);

  fixture.session->signOut();
  fixture.session->signIn(signedInAs(QStringLiteral("op-b"), QStringLiteral("token-b")));
  QCOMPARE(fixture.backend->activation(), api);
  QVERIFY(!settle(api->getDevice(QStringLiteral("dev-1"))).error);

  const auto calls = fixture.activation.calls(kGetDevice);
  QCOMPARE(calls.size(), std::size_t(2));
  QCOMPARE(calls[1].header("authorization"), std::string("Bearer token-b"));
  QCOMPARE(BackendFixture::request<v1::GetDeviceRequest>(calls[1]).meta().operator_id(), std::string("op-b"));
}

void CallSupportTest::channelRefusesAnotherAuthority_data() {
  QTest::addColumn<QString>("chain");
  QTest::addColumn<QString>("key");
  QTest::newRow("another authority") << "other-activation.crt"
                                     << "other-activation.key";
  // The server also presents the pinned authority's certificate, which did not issue its own. A
  // client that accepted a match anywhere in the chain would be taken in by this row.
  QTest::newRow("another authority with the pinned one appended") << "other-activation-with-pinned.crt"
                                                                  << "other-activation.key";
  QTest::newRow("pinned authority, wrong server name") << "pinned-wrong-name.crt"
                                                       << "pinned-wrong-name.key";
}

// The TLS handshake has to fail before anything is sent, so the service records no call and the
// token never leaves the client. The caller sees a plain UNAVAILABLE.
void CallSupportTest::channelRefusesAnotherAuthority() {
  QFETCH(QString, chain);
  QFETCH(QString, key);
  BackendFixture fixture([](const auto&) { return device(); }, chain.toStdString(), key.toStdString());
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("t1")));

  const auto result = settle(fixture.backend->activation()->getDevice(QStringLiteral("dev-1")));
  QVERIFY(result.errorAs<ApiException>());
  QCOMPARE(result.errorAs<ApiException>()->code(), ApiException::kUnavailable);
  QVERIFY(fixture.activation.calls().empty());
}

void CallSupportTest::updateSignalsReachTheUpdater() {
  BackendFixture fixture([](const auto&) {
    GrpcTestServer::Reply reply = device();
    // The minimum version travels in the response headers of an ordinary, successful answer. The
    // case relies on the program's own version being below 99.
    reply.headers.emplace("x-varnet-app-minimum", "99");
    return reply;
  });
  // The updater's manifest check cannot succeed, so a mandatory update can only come from the
  // header.
  Updater updater(std::make_unique<ManifestUpdater>(quietUpdater()));
  fixture.updater = &updater;
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("t1")));

  QVERIFY(!settle(fixture.backend->activation()->getDevice(QStringLiteral("dev-1"))).error);
  // The read may end before the updater has taken in the header, hence the wait.
  QTRY_COMPARE(updater.decision().need, UpdateNeed::Mandatory);
  QVERIFY(updater.decision().message.contains(QStringLiteral("99")));
  fixture.updater = nullptr;
}

// Logout works from the SessionState it is given, not from the session: nobody is signed in here
// and the token ran out 60 seconds ago, yet it is sent as it is and no refresh is asked for. The
// request body is zero bytes, without even an operator.
void CallSupportTest::logoutSendsTheEndedTokenWithAnEmptyBody() {
  // An empty Device serializes to no bytes, which parses as an empty message of any type, so it
  // will do as the answer to Logout.
  BackendFixture fixture([](const auto&) { return GrpcTestServer::answer(v1::Device()); });
  SessionState ended = signedInAs(QStringLiteral("op-a"), QStringLiteral("expired-token"), -60);

  const auto result = settle(fixture.backend->auth()->logout(ended));
  QVERIFY(result.done);
  QVERIFY(!result.error);
  const auto calls = fixture.activation.calls(kLogout);
  QCOMPARE(calls.size(), std::size_t(1));
  QCOMPARE(calls[0].request, std::string());
  QCOMPARE(calls[0].header("authorization"), std::string("Bearer expired-token"));
  QCOMPARE(fixture.auth.refreshCalls, 0);
}

// Destroying the backend cancels a logout the service is holding, and the coroutine awaiting it is
// resumed with CANCELLED. That differs from a running read, whose awaiter is never resumed.
void CallSupportTest::backendDestructionWaitedForAHeldLogout() {
  BackendFixture fixture([](const auto&) { return GrpcTestServer::hold(); });
  const SessionState ended = signedInAs(QStringLiteral("op-a"), QStringLiteral("t1"));
  AuthApi* auth = fixture.backend->auth();
  // Empty while the logout runs, 0 if it was answered, otherwise the ApiException's code.
  std::optional<int> code;
  // Kept in a named variable because the coroutine reaches auth, ended and code through the
  // lambda's captures, so the lambda has to outlive it.
  auto logout = [&]() -> QCoro::Task<> {
    try {
      co_await auth->logout(ended);
      code = 0;
    } catch (const ApiException& error) {
      code = error.code();
    }
  };
  auto running = logout();
  // Waits until the service holds the logout, so that the backend goes while the call is really
  // under way.
  QTRY_COMPARE(fixture.activation.calls(kLogout).size(), std::size_t(1));

  // The backend's going cancels the logout at once, rather than waiting for its deadline.
  fixture.backend.reset();
  QTRY_VERIFY(code);
  QCOMPARE(*code, ApiException::kCancelled);
  QTRY_COMPARE(fixture.activation.cancelled(), 1);
}

void CallSupportTest::emptyAuthorityNeverFallsBackToTheEnvironmentsRoots_data() {
  QTest::addColumn<QByteArray>("authority");
  QTest::newRow("empty") << QByteArray();
  QTest::newRow("not a certificate") << QByteArray(
      "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n");
  // Well-formed PEM, but with no certificate in it to trust.
  QTest::newRow("a key only") << testcerts::read(QStringLiteral("pinned-activation.key"));
}

// grpc++ falls back to default roots when it is given none. The environment variable names the
// authority that issued the server's certificate, so with such a fallback the calls would succeed.
// They must fail instead, for the read, the watch and the logout alike, and neither service may
// record a call.
void CallSupportTest::emptyAuthorityNeverFallsBackToTheEnvironmentsRoots() {
  QFETCH(QByteArray, authority);
  // Roots that grpc++ would find on its own, and that would trust the test server.
  qputenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", testcerts::path(QStringLiteral("pinned-ca.crt")).toUtf8());
  BackendFixture fixture([](const auto&) { return device(); }, "pinned-activation.crt",
                         "pinned-activation.key", {}, authority);
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("t1")));

  const auto read = settle(fixture.backend->activation()->getDevice(QStringLiteral("dev-1")));
  QVERIFY(read.errorAs<ApiException>());
  QCOMPARE(read.errorAs<ApiException>()->code(), ApiException::kUnavailable);
  QVERIFY2(read.errorAs<ApiException>()->message().startsWith(QStringLiteral("Error connecting: ")),
           qPrintable(read.errorAs<ApiException>()->message()));

  std::unique_ptr<DeviceWatch> watch = fixture.backend->activation()->watchDevices(0);
  std::optional<QString> watchFailure;
  connect(watch.get(), &DeviceWatch::failed, this,
          [&](const ApiException& e) { watchFailure = e.message(); });
  QTRY_VERIFY(watchFailure);
  QVERIFY2(watchFailure->startsWith(QStringLiteral("Error connecting: ")), qPrintable(*watchFailure));

  const auto logout =
      settle(fixture.backend->auth()->logout(signedInAs(QStringLiteral("op-a"), QStringLiteral("t1"))));
  QVERIFY(logout.errorAs<ApiException>());
  QVERIFY(fixture.activation.calls().empty());
  QVERIFY(fixture.assurance.calls().empty());
}

// All three rows end in UNAVAILABLE, so the code alone cannot tell them apart. The reached column
// says which message to expect: the service's own for an answer that came from it, "Error
// connecting: " for the other two.
void CallSupportTest::unreachedServiceLackedErrorConnecting_data() {
  QTest::addColumn<QString>("chain");
  QTest::addColumn<bool>("closedPort");
  QTest::addColumn<bool>("reached");
  QTest::newRow("connection refused") << "pinned-activation.crt" << true << false;
  QTest::newRow("TLS handshake refused") << "other-activation.crt" << false << false;
  QTest::newRow("the service's own UNAVAILABLE") << "pinned-activation.crt" << false << true;
}

void CallSupportTest::unreachedServiceLackedErrorConnecting() {
  QFETCH(QString, chain);
  QFETCH(bool, closedPort);
  QFETCH(bool, reached);
  int freePort = 0;
  {
    // A port that was free a moment ago: nothing listens there now.
    QTcpServer probe;
    // listen() without a port lets the system choose one. The probe closes at the end of the block
    // and leaves the port free.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    freePort = probe.serverPort();
  }
  v1::ErrorDetail detail;
  detail.set_message("The gateway is not reachable.");
  BackendFixture fixture(
      [&](const auto&) {
        return GrpcTestServer::refuse(
            grpc::Status(grpc::StatusCode::UNAVAILABLE, "busy", statusWithDetail(detail)));
      },
      chain.toStdString(),
      chain == QStringLiteral("other-activation.crt") ? "other-activation.key" : "pinned-activation.key",
      [&](GrpcBackend::Options& options) {
        // Only the client's target moves. The fixture's server goes on listening on its own port.
        if (closedPort) options.activation.port = static_cast<quint16>(freePort);
      });
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("t1")));

  const auto result = settle(fixture.backend->activation()->getDevice(QStringLiteral("dev-1")));
  const auto error = result.errorAs<ApiException>();
  QVERIFY(error);
  QCOMPARE(error->code(), ApiException::kUnavailable);
  if (reached) {
    // The service was reached, so its detail message arrives as written, without the "Error
    // connecting: " prefix and in place of the status text "busy".
    QCOMPARE(error->message(), QStringLiteral("The gateway is not reachable."));
    return;
  }
  QVERIFY2(error->message().startsWith(QStringLiteral("Error connecting: ")), qPrintable(error->message()));
  // grpc++'s own reason follows.
  QVERIFY(error->message().size() > QStringLiteral("Error connecting: ").size());

  // A watch has to report an unreached service with the same prefix as a read, through its failed
  // signal.
  std::unique_ptr<DeviceWatch> watch = fixture.backend->activation()->watchDevices(0);
  std::optional<QString> watchFailure;
  connect(watch.get(), &DeviceWatch::failed, this,
          [&](const ApiException& e) { watchFailure = e.message(); });
  QTRY_VERIFY(watchFailure);
  QVERIFY2(watchFailure->startsWith(QStringLiteral("Error connecting: ")), qPrintable(*watchFailure));
}

// With 10 seconds left the token is refreshed first, and that takes 5 seconds against a deadline
// of 300 ms. The caller gets DEADLINE_EXCEEDED without waiting for the refresh, the refresh is not
// dropped along with the call, and the service never sees a request.
void CallSupportTest::tokenRefreshOutlastedTheCallsDeadline() {
  BackendFixture fixture([](const auto&) { return GrpcTestServer::hold(); });
  fixture.auth.refreshDelay = std::chrono::seconds(5);
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("t1"), 10));
  ActivationApi* api = fixture.backend->activation();
  fixture.backend->callSupport()->setUnaryDeadline(std::chrono::milliseconds(300));

  const auto result = settle(api->getDevice(QStringLiteral("dev-1")));
  QVERIFY(result.errorAs<ApiException>());
  QCOMPARE(result.errorAs<ApiException>()->code(), ApiException::kDeadlineExceeded);
  // The call ended at its deadline, while the refresh it waited for still runs.
  QVERIFY(fixture.session->refreshInFlight());
  QVERIFY(fixture.activation.calls().empty());
}

// Time spent on the refresh comes out of the call's deadline. The refresh takes 600 ms of the 1500
// ms, which leaves the service about 900 ms before the held call ends in DEADLINE_EXCEEDED.
void CallSupportTest::tokenRefreshWasNotCountedAgainstTheDeadline() {
  BackendFixture fixture([](const auto&) { return GrpcTestServer::hold(); });
  fixture.auth.refreshDelay = std::chrono::milliseconds(600);
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("t1"), 10));
  ActivationApi* api = fixture.backend->activation();
  constexpr auto kDeadline = std::chrono::milliseconds(1500);
  fixture.backend->callSupport()->setUnaryDeadline(kDeadline);

  // The system clock, because the deadline the server records is a time on that clock and is
  // subtracted from this one below.
  const auto start = std::chrono::system_clock::now();
  const auto result = settle(api->getDevice(QStringLiteral("dev-1")));
  QCOMPARE(result.errorAs<ApiException>()->code(), ApiException::kDeadlineExceeded);
  const auto calls = fixture.activation.calls(kGetDevice);
  QCOMPARE(calls.size(), std::size_t(1));
  QCOMPARE(calls[0].header("authorization"), std::string("Bearer fresh-1"));
  // The deadline the service saw runs from the start of the call, not from the end of the refresh
  // (which would put it at least 600 ms later).
  const auto granted = std::chrono::duration_cast<std::chrono::milliseconds>(calls[0].deadline - start);
  // The 300 ms of slack still separates the two outcomes: a deadline counted from the start gives
  // about 1500 ms, within the limit of 1800, while one counted from the end of the refresh would
  // give at least 2100.
  QVERIFY2(granted <= kDeadline + std::chrono::milliseconds(300),
           qPrintable(QString::number(granted.count())));
}

// A connection takes new calls until it is 3000 seconds old. After that a new call opens another
// one, while streams already on the old one are left alone. Time is a variable the case moves by
// hand, so nothing waits.
void CallSupportTest::connectionLivedPastItsLifetime() {
  QCOMPARE(ServiceChannel::kLifetime, std::chrono::milliseconds(std::chrono::seconds(3000)));
  v1::DeviceEvent event;
  event.set_seq(1);
  auto now = std::chrono::steady_clock::now();
  BackendFixture fixture(
      [&](const GrpcTestServer::Call& call) {
        if (call.method == "/varnet.activation.v1.ActivationService/WatchDevices") {
          // Sends one event and then keeps the stream open. Its arrival shows that the watch is
          // established before the clock moves.
          return GrpcTestServer::hold({event.SerializeAsString()});
        }
        return device();
      },
      "pinned-activation.crt", "pinned-activation.key",
      [&now](GrpcBackend::Options& options) { options.clock = [&now] { return now; }; });
  fixture.session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("t1")));
  ActivationApi* api = fixture.backend->activation();

  std::unique_ptr<DeviceWatch> watch = api->watchDevices(0);
  QSignalSpy received(watch.get(), &DeviceWatch::received);
  QTRY_COMPARE(received.count(), 1);
  QVERIFY(!settle(api->getDevice(QStringLiteral("dev-1"))).error);
  // One second short of the lifetime: the second read still shares the first one's connection.
  now += std::chrono::seconds(2999);
  QVERIFY(!settle(api->getDevice(QStringLiteral("dev-1"))).error);
  // Now exactly 3000 seconds, which already counts as past the lifetime.
  now += std::chrono::seconds(1);
  QVERIFY(!settle(api->getDevice(QStringLiteral("dev-1"))).error);

  const auto calls = fixture.activation.calls(kGetDevice);
  QCOMPARE(calls.size(), std::size_t(3));
  // peer is the client's address and port as the server saw them, so equal peers mean the same
  // connection.
  QCOMPARE(calls[1].peer, calls[0].peer);
  // Past the lifetime, the new call went over a new connection...
  QVERIFY(calls[2].peer != calls[0].peer);
  QCOMPARE(fixture.activation.calls("/varnet.activation.v1.ActivationService/WatchDevices")[0].peer,
           calls[0].peer);
  // ...while the watch on the old one goes on.
  QVERIFY(watch->isActive());
  // No cancelled call on the server's side: the old connection was not cut when the new one
  // opened.
  QCOMPARE(fixture.activation.cancelled(), 0);
}

// Runs the cases under a QCoreApplication, which gives the QTRY waits and queued calls an event
// loop without needing a display. The .moc include below is required because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(CallSupportTest)
#include "call_support_test.moc"
