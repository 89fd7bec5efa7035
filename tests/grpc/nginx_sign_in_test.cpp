/*
 * Signs in through a live nginx and checks that the client copes with its framing, its interim
 * answers and its incomplete sessions. initTestCase() starts the development service and then
 * nginx in front of it, and all tests share the pair. A test picks the nginx port that answers in
 * the way it needs, then goes through HttpAuthApi, or a layer lower through PinnedHttpClient,
 * HttpExchange or a bare TLS socket where headers or raw bytes matter.
 */
#include <map>

#include <QSslSocket>
#include <QTest>

#include "core/api_exception.h"
#include "dev_service_console.h"
#include "dev_service_process.h"
#include "grpc/http_auth_api.h"
#include "grpc/http_exception.h"
#include "grpc/http_exchange.h"
#include "grpc/pinned_http_client.h"
#include "nginx_front.h"
#include "settle.h"
#include "test_certs.h"

// The sign-in client against a real HTTP server rather than our stand-in: nginx, keeping
// connections alive and chunking, in front of the development service.
class NginxSignInTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void signsInAndRefreshesThroughNginx_data();
  void signsInAndRefreshesThroughNginx();
  void skipsTheContinueNginxSends();
  void keptAliveAnswerEndsAtItsFraming_data();
  void keptAliveAnswerEndsAtItsFraming();
  void refusesMalformedSessions_data();
  void refusesMalformedSessions();

 private:
  Endpoint endpoint(quint16 port) const {
    return Endpoint{.host = QStringLiteral("127.0.0.1"),
                    .port = port,
                    .authority = QStringLiteral("activation.varnet.test")};
  }
  std::unique_ptr<HttpAuthApi> auth(quint16 port) const {
    // The factory captures this and the port, so the returned object must not outlive the test
    // object. No logout call is set, as no test here signs out.
    return std::make_unique<HttpAuthApi>(HttpAuthApi::Options{
        .endpoint = endpoint(port),
        .clientFactory =
            [this, port] { return PinnedHttpClient::create(endpoint(port), testcerts::pinnedAuthority()); },
        .logoutCall = {}});
  }
  HttpRequest loginRequest(std::vector<std::pair<QString, QString>> extraHeaders = {}) const;
  // The answer to a request written as it stands, on a connection that asks to be kept alive.
  PinnedHttpClient::Outcome exchangeKeptAlive(quint16 port, const QByteArray& request);

  // Declared before m_nginx and so destroyed after it: nginx stops while the service behind it is
  // still there.
  std::unique_ptr<DevServiceProcess> m_service;
  std::unique_ptr<NginxFront> m_nginx;
};

void NginxSignInTest::initTestCase() {
  // Skipping here, before anything is started, skips every test of the class.
  if (NginxFront::executable().isEmpty()) QSKIP("nginx is not installed; scripts/deps.sh installs it");
  m_service = std::make_unique<DevServiceProcess>();
  // The service has to be up first, because nginx's configuration is written with its activation
  // port.
  QVERIFY2(m_service->waitReady(), m_service->log().constData());
  m_nginx = std::make_unique<NginxFront>();
  QVERIFY2(m_nginx->start(m_service->activationPort()), m_nginx->log().constData());
}

HttpRequest NginxSignInTest::loginRequest(std::vector<std::pair<QString, QString>> extraHeaders) const {
  // The URL names no port; the endpoint given to the client is what selects one of nginx's ports.
  HttpRequest request{.method = QStringLiteral("POST"),
                      .url = QUrl(QStringLiteral("https://127.0.0.1/auth/v1/login")),
                      .headers = {{QStringLiteral("content-type"), QStringLiteral("application/json")}},
                      .body = R"({"operator_id":"demo-b","user":"anvik","password":"p","totp":"123456"})"};
  for (auto& header : extraHeaders) request.headers.push_back(std::move(header));
  return request;
}

void NginxSignInTest::signsInAndRefreshesThroughNginx_data() {
  QTest::addColumn<bool>("chunked");
  QTest::newRow("passed on with its content-length") << false;
  QTest::newRow("re-chunked by nginx") << true;
}

void NginxSignInTest::signsInAndRefreshesThroughNginx() {
  QFETCH(bool, chunked);
  const quint16 port = chunked ? m_nginx->ports().chunked : m_nginx->ports().proxy;

  // The framing the row names is what nginx really sends.
  auto client = PinnedHttpClient::create(endpoint(port), testcerts::pinnedAuthority());
  // Sent below HttpAuthApi first, because a session no longer shows the headers it came with.
  const auto raw = settle(client->send(loginRequest()));
  QVERIFY2(raw.value,
           raw.errorAs<HttpException>() ? qPrintable(raw.errorAs<HttpException>()->message()) : "");
  QCOMPARE(raw.value->statusCode, 200);
  // Comparing with the row's flag checks both ways: a chunked answer must say so and have no
  // length, a passed-on one must have its length and not be chunked.
  QCOMPARE(raw.value->header(QStringLiteral("transfer-encoding")) == QLatin1String("chunked"), chunked);
  QCOMPARE(raw.value->headers.contains(QStringLiteral("content-length")), !chunked);

  const auto api = auth(port);
  const auto signedIn =
      settle(api->login(devServiceLogin(QStringLiteral("demo-b"), QStringLiteral("anvik"))));
  QVERIFY2(signedIn.value, signedIn.errorAs<ApiException>() ? signedIn.errorAs<ApiException>()->what() : "");
  QCOMPARE(signedIn.value->operatorId, QStringLiteral("demo-b"));
  QVERIFY(!signedIn.value->accessToken.isEmpty());
  // Uses the session just received, so the refresh token has to survive the same framing to be
  // accepted by the service.
  const auto refreshed = settle(api->refresh(*signedIn.value));
  QVERIFY2(refreshed.value,
           refreshed.errorAs<ApiException>() ? refreshed.errorAs<ApiException>()->what() : "");
  QVERIFY(!refreshed.value->accessToken.isEmpty());
  QVERIFY(!refreshed.value->refreshToken.isEmpty());
}

// Asked to, nginx answers "100 Continue" before it reads the body; the client takes the answer
// after it.
void NginxSignInTest::skipsTheContinueNginxSends() {
  const quint16 port = m_nginx->ports().proxy;
  const HttpRequest request = loginRequest({{QStringLiteral("Expect"), QStringLiteral("100-continue")}});
  auto client = PinnedHttpClient::create(endpoint(port), testcerts::pinnedAuthority());

  // What nginx sends first, read off the wire.
  QSslSocket wire;
  wire.setSslConfiguration(PinnedHttpClient::pinnedConfiguration(testcerts::pinnedAuthority()));
  // The last argument is the name the certificate is checked against, since the connection itself
  // goes to a bare address.
  wire.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port, QStringLiteral("activation.varnet.test"));
  QVERIFY2(wire.waitForEncrypted(10'000), qPrintable(wire.errorString()));
  // Head and body go out together, without waiting for the interim answer.
  wire.write(client->requestHead(request) + request.body);
  QByteArray seen;
  // An interim answer has no body, so the first blank line ends it; whatever was read beyond that
  // does no harm, as only the start is compared.
  for (QDeadlineTimer limit(10'000); !seen.contains("\r\n\r\n") && !limit.hasExpired();) {
    wire.waitForReadyRead(100);
    seen += wire.readAll();
  }
  QVERIFY2(seen.startsWith("HTTP/1.1 100 Continue\r\n"), seen.constData());

  // The same request again, on the client's own connection. Had the client stopped at the interim
  // answer, the status would be 100 and the body empty.
  const auto answer = settle(client->send(request));
  QVERIFY2(answer.value,
           answer.errorAs<HttpException>() ? qPrintable(answer.errorAs<HttpException>()->message()) : "");
  QCOMPARE(answer.value->statusCode, 200);
  QVERIFY(answer.value->body.startsWith("{\"access_token\":"));
}

// Takes the body alone and writes the head itself, so that the request asks for keep-alive in
// exactly these words.
PinnedHttpClient::Outcome NginxSignInTest::exchangeKeptAlive(quint16 port, const QByteArray& body) {
  const QByteArray request =
      "POST /auth/v1/login HTTP/1.1\r\nHost: activation.varnet.test\r\n"
      "Connection: keep-alive\r\ncontent-type: application/json\r\nContent-Length: " +
      QByteArray::number(body.size()) + "\r\n\r\n" + body;
  // The callback writes to this local by reference, so the function may not return before the
  // exchange has reported.
  std::optional<PinnedHttpClient::Outcome> outcome;
  // Had the client waited for nginx to close (it keeps the connection for 300 s), the silence
  // limit would end the exchange with a time-out.
  auto* exchange =
      new HttpExchange(endpoint(port), PinnedHttpClient::pinnedConfiguration(testcerts::pinnedAuthority()),
                       {.silence = std::chrono::seconds(10)}, request,
                       [&outcome](PinnedHttpClient::Outcome done) { outcome = std::move(done); });
  exchange->start();
  // Longer than the exchange's 10 s silence limit, so an exchange that stalls gets to report its
  // own time-out before this loop gives up.
  for (QDeadlineTimer limit(30'000); !outcome && !limit.hasExpired();)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  // Ends the process instead of returning, which would leave the callback with a reference to a
  // dead variable.
  if (!outcome) qFatal("the exchange never reported");
  return std::move(*outcome);
}

void NginxSignInTest::keptAliveAnswerEndsAtItsFraming_data() {
  QTest::addColumn<bool>("chunked");
  QTest::newRow("content-length") << false;
  QTest::newRow("chunked") << true;
}

void NginxSignInTest::keptAliveAnswerEndsAtItsFraming() {
  QFETCH(bool, chunked);
  const quint16 port = chunked ? m_nginx->ports().chunked : m_nginx->ports().proxy;
  const PinnedHttpClient::Outcome outcome =
      exchangeKeptAlive(port, R"({"operator_id":"demo-b","user":"anvik","password":"p","totp":"123456"})");
  if (outcome.error) {
    // The outcome holds an exception pointer, and rethrowing is the way to get at its message.
    // QFAIL then leaves the test, so the response below is read only when there was no error.
    try {
      std::rethrow_exception(outcome.error);
    } catch (const HttpException& error) {
      QFAIL(qPrintable(error.message()));
    }
  }
  QCOMPARE(outcome.response->statusCode, 200);
  // nginx agreed to keep the connection, so the client found the end of the body by its length or
  // its last chunk and not by a close.
  QCOMPARE(outcome.response->header(QStringLiteral("connection")), QStringLiteral("keep-alive"));
  QCOMPARE(outcome.response->header(QStringLiteral("transfer-encoding")) == QLatin1String("chunked"),
           chunked);
  const std::optional<QString> text = HttpAuthApi::decodeBody(*outcome.response);
  QVERIFY(text);
  // No sign-in arguments are handed in here, so the operator can only have come from the decoded
  // answer.
  QCOMPARE(HttpAuthApi::sessionFrom(*text, QDateTime::currentDateTimeUtc(), std::nullopt).operatorId,
           QStringLiteral("demo-b"));
}

// Rows hold names instead of port numbers, which are chosen anew each time nginx starts.
void NginxSignInTest::refusesMalformedSessions_data() {
  QTest::addColumn<QString>("answer");
  QTest::newRow("no refresh token") << "noRefresh";
  QTest::newRow("no expires_in") << "noExpiry";
  QTest::newRow("empty access token") << "emptyAccess";
}

void NginxSignInTest::refusesMalformedSessions() {
  QFETCH(QString, answer);
  const NginxFront::Ports& ports = m_nginx->ports();
  const std::map<QString, quint16> portOf{{QStringLiteral("noRefresh"), ports.noRefresh},
                                          {QStringLiteral("noExpiry"), ports.noExpiry},
                                          {QStringLiteral("emptyAccess"), ports.emptyAccess}};
  // at() throws for a name missing from the map, so a misspelt row cannot end up at port 0.
  const quint16 port = portOf.at(answer);
  // The temporary client lives to the end of this full expression, and so until settle() has
  // returned.
  const auto result =
      settle(auth(port)->login(devServiceLogin(QStringLiteral("demo-b"), QStringLiteral("anvik"))));
  const auto error = result.errorAs<ApiException>();
  QVERIFY2(error, "a malformed session was taken");
  // nginx answered 200 each time, yet the caller sees the same error as for a service it could not
  // reach.
  QCOMPARE(error->code(), ApiException::kUnavailable);
  QCOMPARE(error->message(), QString::fromLatin1(HttpAuthApi::kNotReachableMessage));
}

QTEST_GUILESS_MAIN(NginxSignInTest)
#include "nginx_sign_in_test.moc"
