/*
 * Runs HttpAuthApi against a local TLS server that plays back canned answers, checking both the
 * bytes the client sends and what it makes of the reply. A test builds a Harness, gives its server
 * one reply, then calls login() or refresh() through settle() and looks at the recorded request,
 * the session or the ApiException. The harness clock stands still, so expiry times can be compared
 * exactly. Table-driven tests build a new Harness for each row, so no request or reply carries
 * over.
 */
#include <QElapsedTimer>
#include <QTest>

#include "core/api_exception.h"
#include "grpc/http_auth_api.h"
#include "settle.h"
#include "test_certs.h"
#include "tls_test_server.h"

namespace {

// Every expiry is counted from this instant: an expires_in of 900 must give exactly 09:15:00 UTC.
const QDateTime kNow = QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC);

// No Content-Length or chunked framing is written, so under HTTP/1.1 the body runs until the
// connection closes. Each line in extraHeaders must bring its own CRLF, because the blank line
// that ends the head follows directly.
QByteArray reply(int status, const QByteArray& body, const QByteArray& extraHeaders = {},
                 const QByteArray& type = "application/json") {
  return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type + "\r\n" + extraHeaders +
         "\r\n" + body;
}

// The client factory captures this, so a Harness has to stay where it was built; the tests keep it
// as a local variable.
struct Harness {
  explicit Harness(std::chrono::milliseconds limit = std::chrono::seconds(15))
      : server(QStringLiteral("pinned-activation.crt"), QStringLiteral("pinned-activation.key")),
        api(HttpAuthApi::Options{
            .endpoint = endpoint(),
            .clientFactory =
                [this] { return PinnedHttpClient::create(endpoint(), testcerts::pinnedAuthority()); },
            .logoutCall = {},
            .exchangeLimit = limit,
            .clock = [] { return kNow; }}) {}

  Endpoint endpoint() const {
    // The socket goes to the loopback address and whatever port the server got, while the
    // authority carries the host name apart from it.
    return Endpoint{.host = QStringLiteral("127.0.0.1"),
                    .port = server.port(),
                    .authority = QStringLiteral("activation.varnet.test")};
  }

  Settled<SessionState> login() {
    // The password begins and ends with a space and holds a quote, so a client that trimmed it or
    // left the quote unescaped would fail the body comparison.
    return settle(api.login({.operatorId = QStringLiteral("demo-a"),
                             .user = QStringLiteral("anvik"),
                             .password = QStringLiteral(" pass\"word "),
                             .totp = QStringLiteral("123456")}));
  }

  // Call it only after an exchange, since first() needs a recorded request. The 4 skips the blank
  // line's CRLF CRLF, leaving the body alone.
  QByteArray requestBody() const {
    const QByteArray& raw = server.requests().first();
    return raw.mid(raw.indexOf("\r\n\r\n") + 4);
  }

  // Must stay declared before api: members are built in this order, and api's options read
  // server.port() through endpoint().
  TlsTestServer server;
  HttpAuthApi api;
};

}  // namespace

class HttpAuthApiTest final : public QObject {
  Q_OBJECT

 private slots:
  void loginPostsOrderedBodyAndBuildsTheSession();
  void refreshPostsTheRefreshTokenAndTakesTheAnswerAlone();
  void answersDecodeByTheirCharset();
  void refusalsMapToApiExceptions_data();
  void refusalsMapToApiExceptions();
  void exchangeLimitEndsTheRequest();
  void hugeWholeNumberExpiresInOverflowedIntoExpiringSoon_data();
  void hugeWholeNumberExpiresInOverflowedIntoExpiringSoon();
};

void HttpAuthApiTest::loginPostsOrderedBodyAndBuildsTheSession() {
  Harness harness;
  // The answer has a key the session has no use for, which must not upset decoding, and it names
  // neither operator nor user.
  harness.server.setReply(reply(
      200, R"({"access_token":"a1","refresh_token":"r1","expires_in":900,"role":"approver","extra":1})"));
  const auto result = harness.login();
  QVERIFY(!result.error);

  // Compared byte for byte, so the order of the keys and the absence of spaces between them count
  // too.
  QCOMPARE(
      harness.requestBody(),
      QByteArray(R"({"operator_id":"demo-a","user":"anvik","password":" pass\"word ","totp":"123456"})"));
  QVERIFY(harness.server.requests().first().contains("\r\ncontent-type: application/json\r\n"));
  QVERIFY(harness.server.requests().first().startsWith("POST /auth/v1/login HTTP/1.1\r\n"));
  const SessionState& state = *result.value;
  QCOMPARE(state.accessToken, QStringLiteral("a1"));
  QCOMPARE(state.refreshToken, QStringLiteral("r1"));
  QCOMPARE(state.expiresAt, kNow.addSecs(900));
  // Operator and subject were not in the answer, so they can only come from the login arguments;
  // the operator's name has no such source and stays empty.
  QCOMPARE(state.operatorId, QStringLiteral("demo-a"));
  QCOMPARE(state.subject, QStringLiteral("anvik"));
  QCOMPARE(state.role, QStringLiteral("approver"));
  QCOMPARE(state.operatorName, QString());
}

void HttpAuthApiTest::refreshPostsTheRefreshTokenAndTakesTheAnswerAlone() {
  Harness harness;
  // Two edge cases in one answer: 60.9 seconds is cut to 60, not rounded to 61, and a null
  // operator_name counts as absent instead of spoiling the session.
  harness.server.setReply(
      reply(200, R"({"access_token":"a2","refresh_token":"r2","expires_in":60.9,"operator_name":null})"));
  SessionState old;
  old.refreshToken = QStringLiteral("r1");
  old.operatorId = QStringLiteral("demo-a");
  old.subject = QStringLiteral("anvik");
  const auto result = settle(harness.api.refresh(old));
  QVERIFY(!result.error);
  QCOMPARE(harness.requestBody(), QByteArray(R"({"refresh_token":"r1"})"));
  QVERIFY(harness.server.requests().first().startsWith("POST /auth/v1/refresh HTTP/1.1\r\n"));
  QCOMPARE(result.value->expiresAt, kNow.addSecs(60));
  // The old session had both values, but the answer has neither, so they come back empty:
  // refresh() does not carry them over, and a caller that wants them must keep them itself.
  QCOMPARE(result.value->operatorId, QString());
  QCOMPARE(result.value->subject, QString());
  QCOMPARE(result.value->refreshToken, QStringLiteral("r2"));
}

void HttpAuthApiTest::answersDecodeByTheirCharset() {
  Harness harness;
  // Byte E9 followed by a plain letter is not valid UTF-8, so the name can only come out right if
  // the charset in the Content-Type is obeyed.
  harness.server.setReply(reply(200,
                                "{\"access_token\":\"a\",\"refresh_token\":\"r\",\"expires_in\":60,"
                                "\"operator_name\":\"Op\xe9ra\"}",
                                {}, "application/json; charset=ISO-8859-1"));
  const auto result = harness.login();
  QVERIFY(!result.error);
  QCOMPARE(result.value->operatorName, QStringLiteral("Op\u00e9ra"));
}

// The rows hold the whole raw answer and the exception expected from it. The retry-after column is
// 0 outside the 429 rows.
void HttpAuthApiTest::refusalsMapToApiExceptions_data() {
  QTest::addColumn<QByteArray>("answer");
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("message");
  QTest::addColumn<qint64>("retryAfter");

  const QString unreachable = QString::fromLatin1(HttpAuthApi::kNotReachableMessage);
  QTest::newRow("401 with error text")
      << reply(401, R"({"error":"bad code"})") << 16 << "bad code" << qint64(0);
  QTest::newRow("401 with message text")
      << reply(401, R"({"message":"locked"})") << 16 << "locked" << qint64(0);
  // With both texts present, "error" wins over "message".
  QTest::newRow("401 with both") << reply(401, R"({"message":"m","error":"e"})") << 16 << "e" << qint64(0);
  QTest::newRow("401 not JSON") << reply(401, "nope", {}, "text/plain") << 16 << "sign-in refused"
                                << qint64(0);
  // A number is not taken as the error text, so the default wording stands in.
  QTest::newRow("403") << reply(403, R"({"error":7})") << 16 << "sign-in refused" << qint64(0);
  QTest::newRow("429 retry-after 17")
      << reply(429, "{}", "Retry-After: 17\r\n") << 8 << "too many attempts" << qint64(17);
  // Only a count of seconds is used. The date form gives the same 60 as a missing header, while
  // the body's text is still shown.
  QTest::newRow("429 retry-after as a date")
      << reply(429, R"({"error":"slow down"})", "Retry-After: Wed, 16 Dec 2026 09:00:00 GMT\r\n") << 8
      << "slow down" << qint64(60);
  QTest::newRow("429 without retry-after") << reply(429, "") << 8 << "too many attempts" << qint64(60);
  // Unlike for 401 and 429, the server's own text is dropped.
  QTest::newRow("500 whatever it says")
      << reply(500, R"({"error":"db down"})") << 14 << QString::fromLatin1(HttpAuthApi::kNotAvailableMessage)
      << qint64(0);
  // From here on, an answer that cannot be turned into a session is reported just like a service
  // that was not reached, even with status 200.
  QTest::newRow("200 array") << reply(200, "[1,2]") << 14 << unreachable << qint64(0);
  QTest::newRow("200 without access token")
      << reply(200, R"({"refresh_token":"r","expires_in":60})") << 14 << unreachable << qint64(0);
  QTest::newRow("200 with an empty access token")
      << reply(200, R"({"access_token":"","refresh_token":"r","expires_in":60})") << 14 << unreachable
      << qint64(0);
  QTest::newRow("200 without a refresh token")
      << reply(200, R"({"access_token":"a","expires_in":60})") << 14 << unreachable << qint64(0);
  QTest::newRow("200 with a null refresh token")
      << reply(200, R"({"access_token":"a","refresh_token":null,"expires_in":60})") << 14 << unreachable
      << qint64(0);
  QTest::newRow("200 with an empty refresh token")
      << reply(200, R"({"access_token":"a","refresh_token":"","expires_in":60})") << 14 << unreachable
      << qint64(0);
  QTest::newRow("200 without expires_in")
      << reply(200, R"({"access_token":"a","refresh_token":"r"})") << 14 << unreachable << qint64(0);
  QTest::newRow("200 with a null expires_in")
      << reply(200, R"({"access_token":"a","refresh_token":"r","expires_in":null})") << 14 << unreachable
      << qint64(0);
  // The role may be left out, as the refresh answer above does, but one of the wrong type spoils
  // the whole answer.
  QTest::newRow("200 with a number for a text")
      << reply(200, R"({"access_token":"a","refresh_token":"r","expires_in":60,"role":5})") << 14
      << unreachable << qint64(0);
  QTest::newRow("200 with text for expires_in")
      << reply(200, R"({"access_token":"a","refresh_token":"r","expires_in":"60"})") << 14 << unreachable
      << qint64(0);
  // Byte FF occurs nowhere in valid UTF-8, and this content type names no other charset.
  QTest::newRow("invalid UTF-8") << reply(200, "{\"access_token\":\"\xff\"}") << 14 << unreachable
                                 << qint64(0);
  QTest::newRow("not HTTP") << QByteArray("garbage") << 14 << unreachable << qint64(0);
}

void HttpAuthApiTest::refusalsMapToApiExceptions() {
  QFETCH(QByteArray, answer);
  QFETCH(int, code);
  QFETCH(QString, message);
  QFETCH(qint64, retryAfter);
  Harness harness;
  harness.server.setReply(answer);
  const auto error = harness.login().errorAs<ApiException>();
  QVERIFY(error);
  QCOMPARE(error->code(), code);
  QCOMPARE(error->message(), message);
  QCOMPARE(error->retryAfterSeconds(), retryAfter);
  QCOMPARE(error->reason(), varnet::activation::v1::ERROR_REASON_UNSPECIFIED);
}

void HttpAuthApiTest::hugeWholeNumberExpiresInOverflowedIntoExpiringSoon_data() {
  // 365 days, or 31,536,000 seconds: the bound the larger rows are cut to, in either direction.
  constexpr qint64 kYear = 365LL * 24 * 3600;
  QTest::addColumn<QByteArray>("expiresIn");
  QTest::addColumn<qint64>("seconds");
  QTest::newRow("ordinary") << QByteArray("600") << qint64(600);
  QTest::newRow("a year exactly") << QByteArray("31536000") << kYear;
  QTest::newRow("largest signed 64-bit") << QByteArray("9223372036854775807") << kYear;
  // One more than a signed 64-bit integer can hold; it must end at the bound and not wrap round to
  // a negative lifetime.
  QTest::newRow("past signed 64-bit") << QByteArray("9223372036854775808") << kYear;
  QTest::newRow("largest unsigned 64-bit") << QByteArray("18446744073709551615") << kYear;
  QTest::newRow("huge fraction") << QByteArray("1e300") << kYear;
  QTest::newRow("huge negative") << QByteArray("-9223372036854775808") << -kYear;
  QTest::newRow("huge negative fraction") << QByteArray("-1e300") << -kYear;
}

void HttpAuthApiTest::hugeWholeNumberExpiresInOverflowedIntoExpiringSoon() {
  QFETCH(QByteArray, expiresIn);
  QFETCH(qint64, seconds);
  Harness harness;
  // The number is spliced in as text, so the parser meets exactly the digits of the row.
  harness.server.setReply(
      reply(200, R"({"access_token":"a","refresh_token":"r","expires_in":)" + expiresIn + "}"));
  const auto result = harness.login();
  QVERIFY(!result.error);
  QCOMPARE(result.value->expiresAt, kNow.addSecs(seconds));
  // With 600 the session is not expiring soon; with minus a year it ended long ago, so it is.
  QCOMPARE(result.value->isExpiringSoon(kNow), seconds < 30);
}

void HttpAuthApiTest::exchangeLimitEndsTheRequest() {
  QCOMPARE(HttpAuthApi::Options().exchangeLimit, std::chrono::milliseconds(15'000));
  Harness harness(std::chrono::milliseconds(200));
  // The server takes the connection and says nothing, so only the client's own limit can end the
  // call.
  harness.server.setReply({.bytes = {}, .keepOpen = true, .silent = true});
  QElapsedTimer clock;
  clock.start();
  const auto error = harness.login().errorAs<ApiException>();
  QVERIFY(error);
  QCOMPARE(error->code(), ApiException::kUnavailable);
  QCOMPARE(error->message(), QString::fromLatin1(HttpAuthApi::kNotReachableMessage));
  // Well under the 15 s default, so passing shows that the 200 ms given to the harness was the
  // limit in force.
  QVERIFY(clock.elapsed() < 5000);
}

QTEST_GUILESS_MAIN(HttpAuthApiTest)
#include "http_auth_api_test.moc"
