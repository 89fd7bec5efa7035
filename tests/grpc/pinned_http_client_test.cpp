/*
 * Checks how the pinned HTTP client writes a request head, decides where an answer ends, parses
 * it, and reports failures. Some tests pass byte strings straight to the static parse and
 * completeLength or call requestHead, so no socket is involved. Others send one request over
 * loopback through a client made by create, and settle waits until there is a value or an
 * HttpException. Answer framing is covered both ways, since completeLength tells when to stop
 * reading and parse then judges the bytes. Tests with a _data twin run once per row, and the rows
 * share no state.
 */
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>

#include "grpc/http_exception.h"
#include "grpc/pinned_http_client.h"
#include "settle.h"
#include "test_certs.h"
#include "tls_test_server.h"

namespace {

// The address dialled and the name expected are separate: the socket goes to loopback, while
// authority is what the server's certificate must match and what the Host header carries.
Endpoint local(quint16 port, const QString& name = QStringLiteral("activation.varnet.test")) {
  return Endpoint{.host = QStringLiteral("127.0.0.1"), .port = port, .authority = name};
}

// The port 9000 in the URL is not where the request goes. The tests connect to the port of their
// Endpoint, and the URL supplies just the path and query.
HttpRequest post(QByteArray body = "{}") {
  return HttpRequest{.method = QStringLiteral("POST"),
                     .url = QUrl(QStringLiteral("https://127.0.0.1:9000/auth/v1/login")),
                     .headers = {{QStringLiteral("content-type"), QStringLiteral("application/json")}},
                     .body = std::move(body)};
}

// Carries neither a content-length nor chunks, so the answer is whole only when the server closes.
// silenceAfterTheAnswerStillTimesOut depends on that.
QByteArray answer(const QByteArray& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n" + body;
}

}  // namespace

// QtTest finds the tests through the private slots and runs them in the order declared here. A
// slot named like a test plus _data fills the table for that test and is not run as a test itself.
class PinnedHttpClientTest final : public QObject {
  Q_OBJECT

 private slots:
  void parsesAnswers_data();
  void parsesAnswers();
  void refusesMalformedAnswers_data();
  void refusesMalformedAnswers();
  void completeLengthWaitsForTheWholeAnswer_data();
  void completeLengthWaitsForTheWholeAnswer();
  void framedAnswerEndsWithoutTheClose_data();
  void framedAnswerEndsWithoutTheClose();
  void writesOnlyItsOwnHostConnectionAndLength();
  void writesTheSignInHeadExactly();
  void exchangesOverPinnedTls();
  void refusesUntrustedOrMisnamedServers_data();
  void refusesUntrustedOrMisnamedServers();
  void refusesAnotherAuthorityEvenWhenTheSystemTrustsIt();
  void acceptsExactlyOneMebibyte_data();
  void acceptsExactlyOneMebibyte();
  void silenceAfterTheAnswerStillTimesOut();
  void refusedConnectionFails();
};

// Each row gives the raw answer and what parse must make of it. An empty headerName means the row
// has no header to look up.
void PinnedHttpClientTest::parsesAnswers_data() {
  // Names and types here must match the QFETCH lines of the test. A bare literal is stored as
  // QString, so the byte columns need an explicit QByteArray.
  QTest::addColumn<QByteArray>("raw");
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<QString>("headerName");
  QTest::addColumn<QString>("headerValue");

  // Five bytes are declared and twenty arrive, so the body is "01234" and the other fifteen are
  // dropped.
  QTest::newRow("a body longer than its content-length is cut at it")
      << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n01234567890123456789") << 200
      << QByteArray("01234") << "content-length"
      << "5";
  QTest::newRow("without a content-length the body runs to the close")
      << QByteArray("HTTP/1.1 200 OK\r\nA: b\r\n\r\n01234567890123456789") << 200
      << QByteArray("01234567890123456789") << "a"
      << "b";
  QTest::newRow("100 Continue before the answer")
      << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}") << 200
      << QByteArray("{}") << "content-length"
      << "2";
  // Interim answers are skipped with their headers: link must be </final>, not </a> or </b>, and
  // the status 401, not 103.
  QTest::newRow("103 Early Hints, twice, with headers of their own")
      << QByteArray(
             "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: "
             "</b>\r\n\r\nHTTP/1.1 401 No\r\nLink: </final>\r\n\r\nno")
      << 401 << QByteArray("no") << "link"
      << "</final>";
  // The declared 3 stays readable as a header, yet the body is empty and "abc" is ignored, because
  // a 204 never carries a body.
  QTest::newRow("204 has no body, whatever follows")
      << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 3\r\n\r\nabc") << 204 << QByteArray()
      << "content-length"
      << "3";
  // Obeying the content-length of 1 would leave just "a". The chunk gives all three bytes, while
  // the header itself is still reported as sent.
  QTest::newRow("chunked wins over a content-length")
      << QByteArray(
             "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: "
             "chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n")
      << 200 << QByteArray("abc") << "content-length"
      << "1";
  // The size ends at the semicolon, so "5;name=value" means 5. The second chunk is 6 bytes because
  // its leading space counts as data. The trailer line after the 0 chunk must not end up in the
  // body.
  QTest::newRow("chunked in any case, with an extension")
      << QByteArray(
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: ChUnKeD\r\n\r\n5;name=value\r\nhello\r\n6\r\n "
             "world\r\n0\r\n"
             "Trailer: x\r\n\r\n")
      << 200 << QByteArray("hello world") << "transfer-encoding"
      << "ChUnKeD";
  // An answer that stops between chunks is accepted with what it has, unlike one that stops inside
  // a chunk's data, which refusesMalformedAnswers expects to fail.
  QTest::newRow("chunked without the closing 0-size chunk")
      << QByteArray("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n3\r\nabc\r\n") << 200
      << QByteArray("abc") << "transfer-encoding"
      << "chunked";
  // Sizes are hexadecimal: A is 10, which takes in all of "0123456789". The spaces around it are
  // trimmed before it is read.
  QTest::newRow("upper-case chunk size, padded")
      << QByteArray("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n  A  \r\n0123456789\r\n0\r\n")
      << 200 << QByteArray("0123456789") << "transfer-encoding"
      << "chunked";
  QTest::newRow("status line without a reason phrase")
      << QByteArray("HTTP/1.1 204\r\n\r\n") << 204 << QByteArray() << ""
      << "";
  QTest::newRow("header name lower-cased, value trimmed")
      << QByteArray("HTTP/1.1 401 Unauthorized\r\nX-Custom-Name:   some value  \r\n\r\n{}") << 401
      << QByteArray("{}") << "x-custom-name"
      << "some value";
  // Both spellings fold to one lower-case key, so the second value replaces the first. A
  // content-length is stricter: two that differ are refused.
  QTest::newRow("a later line with the same name wins")
      << QByteArray("HTTP/1.1 200 OK\r\nRetry-After: 1\r\nretry-after: 2\r\n\r\n") << 200 << QByteArray()
      << "retry-after"
      << "2";
  QTest::newRow("lines without a colon, or starting with one, are skipped")
      << QByteArray("HTTP/1.1 200 OK\r\n: nameless\r\nno colon here\r\nA: b\r\n\r\nx") << 200
      << QByteArray("x") << "a"
      << "b";
}

void PinnedHttpClientTest::parsesAnswers() {
  QFETCH(QByteArray, raw);
  QFETCH(int, status);
  QFETCH(QByteArray, body);
  QFETCH(QString, headerName);
  QFETCH(QString, headerValue);

  const HttpResponse response = PinnedHttpClient::parse(raw);
  QCOMPARE(response.statusCode, status);
  QCOMPARE(response.body, body);
  // contentLength is the size of the decoded body, not the header's number. In the row where
  // chunked wins, the header says 1 and this must be 3; in the 204 row, the header says 3 and this
  // must be 0.
  QCOMPARE(response.contentLength, body.size());
  if (!headerName.isEmpty()) QCOMPARE(response.header(headerName), headerValue);
  // A line that starts with a colon has an empty name and must be dropped, not stored under an
  // empty key.
  QVERIFY(!response.headers.contains(QString()));
}

// The message column pins down which check refused the answer, so a row can't pass because some
// other part of parse failed first.
void PinnedHttpClientTest::refusesMalformedAnswers_data() {
  QTest::addColumn<QByteArray>("raw");
  QTest::addColumn<QString>("message");

  QTest::newRow("no blank line") << QByteArray("HTTP/1.1 200 OK\r\nA: b\r\n") << "malformed response";
  QTest::newRow("status is not a number")
      << QByteArray("HTTP/1.1 OK fine\r\n\r\n") << "malformed status line";
  QTest::newRow("status line of one word") << QByteArray("HTTP/1.1\r\n\r\n") << "malformed status line";
  // The second space makes the field after the version empty, and an empty field is not a status.
  // Runs of spaces are not collapsed.
  QTest::newRow("double space before the status")
      << QByteArray("HTTP/1.1  200 OK\r\n\r\n") << "malformed status line";
  // The size 10 is hexadecimal and promises 16 bytes, but "only a few" has 10. Taking it would
  // pass off a truncated body as whole.
  QTest::newRow("chunk cut off in its data")
      << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nonly a few")
      << "malformed chunk";
  QTest::newRow("chunk size not hexadecimal")
      << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n")
      << "malformed chunk";
  // A signed hexadecimal parse would accept "-3", so the sign has to be refused separately; a
  // negative size would move the read position backwards.
  QTest::newRow("negative chunk size")
      << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-3\r\nabc\r\n0\r\n")
      << "malformed chunk";
  // Cutting the extension off at the semicolon leaves no digits, which must not be read as the
  // closing size 0.
  QTest::newRow("empty chunk size")
      << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n;ext\r\nabc\r\n0\r\n")
      << "malformed chunk";
  // After the interim answer is skipped nothing remains, so the search for the next head ends as
  // it does with no blank line.
  QTest::newRow("only an interim answer")
      << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") << "malformed response";
  // 101 is not skipped as 100 and 103 are, although a good 200 follows it, since the client never
  // asks for an upgrade.
  QTest::newRow("a switch of protocols nobody asked for")
      << QByteArray("HTTP/1.1 101 Switching Protocols\r\n\r\nHTTP/1.1 200 OK\r\n\r\n")
      << "malformed status line";
  // Ten bytes are declared and three came before the end. Without this check a connection lost
  // halfway would look like a complete answer.
  QTest::newRow("body shorter than its content-length")
      << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc") << "response cut short";
  // The four body bytes would satisfy the later value. The refusal comes from the disagreement
  // alone, because the end of the body would depend on which line is believed.
  QTest::newRow("two different content-lengths")
      << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd")
      << "malformed content-length";
  QTest::newRow("content-length not a number")
      << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\nabc") << "malformed content-length";
  // Sixteen hexadecimal digits fill 64 bits and this size has more, so it must fail as a number
  // instead of wrapping round to a small one.
  QTest::newRow("chunk size beyond 64 bits")
      << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffffffffffffff\r\nabc\r\n")
      << "malformed chunk";
}

void PinnedHttpClientTest::refusesMalformedAnswers() {
  QFETCH(QByteArray, raw);
  QFETCH(QString, message);
  try {
    PinnedHttpClient::parse(raw);
    QFAIL("parsed a malformed answer");
  } catch (const HttpException& error) {
    QCOMPARE(error.kind(), HttpException::Kind::Protocol);
    QCOMPARE(error.message(), message);
  }
}

// answer is one complete reply, and after is what might already have arrived behind it and must
// not be counted.
void PinnedHttpClientTest::completeLengthWaitsForTheWholeAnswer_data() {
  QTest::addColumn<QByteArray>("answer");
  QTest::addColumn<QByteArray>("after");

  QTest::newRow("content-length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789")
                                  << QByteArray("more");
  // With a length of 0 the answer is whole at its blank line, and the start of another reply
  // behind it does not belong to it.
  QTest::newRow("content-length 0") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")
                                    << QByteArray("HTTP/1.1 200 OK\r\n");
  // The chunks hold 3 and, with A read as hexadecimal, 10 bytes. The answer ends after the blank
  // line that follows the 0 chunk, so the next "5" is outside it.
  QTest::newRow("chunked") << QByteArray(
                                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n"
                                  "A\r\n0123456789\r\n0\r\n\r\n")
                           << QByteArray("5\r\n");
  // The 0 chunk does not end the answer when trailers follow. Stopping there would leave T and U
  // unread; the blank line after them is the end.
  QTest::newRow("chunked with trailers")
      << QByteArray(
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\nT: 1\r\nU: 2\r\n\r\n")
      << QByteArray("x");
  QTest::newRow("interim answers first")
      << QByteArray(
             "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
             "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}")
      << QByteArray("{}");
  QTest::newRow("204") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << QByteArray("junk");
  // A 304 may state a length for a body it does not send. Waiting for those 9 bytes would hang
  // until the silence limit.
  QTest::newRow("304") << QByteArray("HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n")
                       << QByteArray("junk");
}

// Every shorter prefix of a framed answer is still waiting; the whole answer, with or without more
// bytes behind it, is exactly its own length.
void PinnedHttpClientTest::completeLengthWaitsForTheWholeAnswer() {
  QFETCH(QByteArray, answer);
  QFETCH(QByteArray, after);
  // Byte by byte as the exchange reads it, going on from where the last call got to.
  PinnedHttpClient::Progress progress;
  // Starts from the empty prefix and stops one byte short of the whole, so every cut is tried,
  // including those between \r and \n.
  for (qsizetype size = 0; size < answer.size(); ++size) {
    // The call without progress starts afresh each time and the other resumes, so both ways of
    // scanning must agree that the answer is incomplete.
    if (PinnedHttpClient::completeLength(answer.left(size)) ||
        PinnedHttpClient::completeLength(answer.left(size), &progress))
      QFAIL(qPrintable(QStringLiteral("whole after %1 of %2 bytes").arg(size).arg(answer.size())));
  }
  // progress still holds the state left by the last incomplete prefix, so this checks that one
  // more byte is enough to finish.
  QCOMPARE(PinnedHttpClient::completeLength(answer, &progress), answer.size());
  QCOMPARE(PinnedHttpClient::completeLength(answer), answer.size());
  QCOMPARE(PinnedHttpClient::completeLength(answer + after), answer.size());
  // Without a content-length or chunks, only the close ends the answer.
  QVERIFY(!PinnedHttpClient::completeLength("HTTP/1.1 200 OK\r\n\r\nabc"));
  // What cannot be framed is whole at once, so that it is refused without waiting.
  for (const QByteArray& unframable :
       {QByteArray("HTTP/1.1 OK\r\n\r\n"), QByteArray("HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\n"),
        QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")}) {
    // The whole buffer is reported as the answer, which ends the reading, and parse then gives the
    // refusal. Returning no value here would leave the client waiting for bytes that can't help.
    QCOMPARE(PinnedHttpClient::completeLength(unframable), unframable.size());
  }
}

void PinnedHttpClientTest::framedAnswerEndsWithoutTheClose_data() {
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("body");

  QTest::newRow("content-length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"ok\":true}")
                                  << 200 << QByteArray("{\"ok\":true}");
  // The second reply shares the stream with the first and must neither reach the body nor replace
  // the 200.
  QTest::newRow("more than its content-length")
      << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}HTTP/1.1 500 Smuggled\r\n\r\n") << 200
      << QByteArray("{}");
  QTest::newRow("chunked") << QByteArray(
                                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n")
                           << 200 << QByteArray("{}");
  QTest::newRow("100 Continue, then content-length")
      << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 401 No\r\nContent-Length: 2\r\n\r\n{}") << 401
      << QByteArray("{}");
  QTest::newRow("103 Early Hints, then chunked")
      << QByteArray(
             "HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n\r\nHTTP/1.1 200 OK\r\n"
             "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n")
      << 200 << QByteArray("x");
}

// A server that keeps the connection open after a whole answer: the answer is taken at once. Had
// the client waited for the close, the 10 s silence limit would fail it.
void PinnedHttpClientTest::framedAnswerEndsWithoutTheClose() {
  QFETCH(QByteArray, reply);
  QFETCH(int, status);
  QFETCH(QByteArray, body);
  TlsTestServer server(QStringLiteral("pinned-activation.crt"), QStringLiteral("pinned-activation.key"));
  server.setReply({.bytes = reply, .keepOpen = true});
  auto client = PinnedHttpClient::create(local(server.port()), testcerts::pinnedAuthority(),
                                         {.silence = std::chrono::seconds(10)});

  // The 30 s wait is longer than the 10 s silence limit on purpose: a client that waited for the
  // close would finish with its own timeout error, which the check below then prints.
  const auto result = settle(client->send(post()), 30'000);
  QVERIFY(result.done);
  // Must come before result.value is read, since a failed send has no value to dereference.
  if (const auto error = result.errorAs<HttpException>()) QFAIL(qPrintable(error->message()));
  QCOMPARE(result.value->statusCode, status);
  QCOMPARE(result.value->body, body);
}

// requestHead needs no connection, so a client with an empty TLS configuration is enough. The
// caller's HOST, connection and Content-LENGTH are dropped whatever their case, and the client
// writes its own.
void PinnedHttpClientTest::writesOnlyItsOwnHostConnectionAndLength() {
  PinnedHttpClient client(local(9000), QSslConfiguration());
  HttpRequest request{.method = QStringLiteral("GET"),
                      .url = QUrl(QStringLiteral("https://10.0.0.1:9000?a=1&b=2")),
                      .headers = {{QStringLiteral("HOST"), QStringLiteral("evil")},
                                  {QStringLiteral("X-Trace"), QStringLiteral("t1")},
                                  {QStringLiteral("connection"), QStringLiteral("keep-alive")},
                                  {QStringLiteral("Content-LENGTH"), QStringLiteral("99")}},
                      .body = "abc"};
  QCOMPARE(client.requestHead(request), QByteArray("GET /?a=1&b=2 HTTP/1.1\r\n"
                                                   "Host: activation.varnet.test:9000\r\n"
                                                   "Connection: close\r\n"
                                                   "Content-Length: 3\r\n"
                                                   "X-Trace: t1\r\n"
                                                   "\r\n"));
}

void PinnedHttpClientTest::writesTheSignInHeadExactly() {
  PinnedHttpClient client(local(9000), QSslConfiguration());
  // The length of 21 counts the bytes of {"refresh_token":"r"} without the C++ escapes. The
  // caller's header follows the client's own three and keeps its lower case.
  QCOMPARE(client.requestHead(post("{\"refresh_token\":\"r\"}")),
           QByteArray("POST /auth/v1/login HTTP/1.1\r\n"
                      "Host: activation.varnet.test:9000\r\n"
                      "Connection: close\r\n"
                      "Content-Length: 21\r\n"
                      "content-type: application/json\r\n"
                      "\r\n"));
}

void PinnedHttpClientTest::exchangesOverPinnedTls() {
  TlsTestServer server(QStringLiteral("pinned-activation.crt"), QStringLiteral("pinned-activation.key"));
  server.setReply(answer("{\"ok\":true}"));
  auto client = PinnedHttpClient::create(local(server.port()), testcerts::pinnedAuthority());

  // The user name is one character in two UTF-8 bytes, so the check on the received request shows
  // that the body travels as raw bytes.
  const auto result = settle(client->send(post("{\"user\":\"\xc3\xa9\"}")));
  QVERIFY(result.done);
  QVERIFY(!result.error);
  QCOMPARE(result.value->statusCode, 200);
  QCOMPARE(result.value->body, QByteArray("{\"ok\":true}"));
  QCOMPARE(server.requests().size(), 1);
  // The comparison stops after the colon because the port differs from run to run.
  QVERIFY(
      server.requests().first().startsWith("POST /auth/v1/login HTTP/1.1\r\nHost: activation.varnet.test:"));
  QVERIFY(server.requests().first().endsWith("\r\n\r\n{\"user\":\"\xc3\xa9\"}"));
}

void PinnedHttpClientTest::refusesUntrustedOrMisnamedServers_data() {
  QTest::addColumn<QString>("chain");
  QTest::addColumn<QString>("key");

  QTest::newRow("another authority") << "other-activation.crt"
                                     << "other-activation.key";
  // The pinned authority's certificate merely being sent along must not help: what counts is
  // whether the server's own certificate was issued under it.
  QTest::newRow("another authority with the pinned one appended") << "other-activation-with-pinned.crt"
                                                                  << "other-activation.key";
  // Being issued by the pinned authority is not enough either; the certificate must also name
  // activation.varnet.test, the authority given by local.
  QTest::newRow("pinned authority, wrong server name") << "pinned-wrong-name.crt"
                                                       << "pinned-wrong-name.key";
}

void PinnedHttpClientTest::refusesUntrustedOrMisnamedServers() {
  QFETCH(QString, chain);
  QFETCH(QString, key);
  TlsTestServer server(chain, key);
  server.setReply(answer("{}"));
  auto client = PinnedHttpClient::create(local(server.port()), testcerts::pinnedAuthority());

  const auto result = settle(client->send(post()));
  QVERIFY(result.done);
  const auto error = result.errorAs<HttpException>();
  QVERIFY(error);
  // The kind must be Handshake, which shows that the connection was given up before any HTTP was
  // exchanged.
  QCOMPARE(error->kind(), HttpException::Kind::Handshake);
  // Nothing of the request reached the server.
  for (const QByteArray& received : server.requests()) QVERIFY(received.isEmpty());
}

// The default TLS configuration belongs to the whole process, so it is changed only around the
// exchange. With the other authority trusted there, a client that added its pin to the default
// authorities, instead of replacing them, would connect.
void PinnedHttpClientTest::refusesAnotherAuthorityEvenWhenTheSystemTrustsIt() {
  const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
  QSslConfiguration trusting = original;
  trusting.addCaCertificates(QSslCertificate::fromData(testcerts::read(QStringLiteral("other-ca.crt"))));
  QSslConfiguration::setDefaultConfiguration(trusting);

  TlsTestServer server(QStringLiteral("other-activation.crt"), QStringLiteral("other-activation.key"));
  server.setReply(answer("{}"));
  auto client = PinnedHttpClient::create(local(server.port()), testcerts::pinnedAuthority());
  const auto result = settle(client->send(post()));
  // Restored before the first check, because a failing QVERIFY returns from the function at once
  // and would leave the altered default to the tests that follow.
  QSslConfiguration::setDefaultConfiguration(original);

  QVERIFY(result.done);
  QVERIFY(result.errorAs<HttpException>());
  QCOMPARE(result.errorAs<HttpException>()->kind(), HttpException::Kind::Handshake);
}

// extra is the number of bytes sent beyond the limit.
void PinnedHttpClientTest::acceptsExactlyOneMebibyte_data() {
  QTest::addColumn<int>("extra");
  QTest::newRow("exactly 1,048,576 bytes") << 0;
  QTest::newRow("one byte more") << 1;
}

void PinnedHttpClientTest::acceptsExactlyOneMebibyte() {
  QFETCH(int, extra);
  const QByteArray head = "HTTP/1.1 200 OK\r\n\r\n";
  // The limit covers head and body together. The head is 19 bytes, so the body is 1,048,557 bytes
  // for extra 0 and 1,048,558 for extra 1, which brings the total to 1,048,577.
  const QByteArray body(1'048'576 - head.size() + extra, 'x');
  TlsTestServer server(QStringLiteral("pinned-activation.crt"), QStringLiteral("pinned-activation.key"));
  server.setReply(head + body);
  auto client = PinnedHttpClient::create(local(server.port()), testcerts::pinnedAuthority());

  const auto result = settle(client->send(post()));
  QVERIFY(result.done);
  if (extra == 0) {
    QVERIFY(!result.error);
    QCOMPARE(result.value->contentLength, body.size());
  } else {
    QVERIFY(result.errorAs<HttpException>());
    QCOMPARE(result.errorAs<HttpException>()->message(), QStringLiteral("response too large"));
  }
}

// The counterpart of framedAnswerEndsWithoutTheClose: the reply has no length and the server stays
// connected, so the client can't know it is whole. After 150 ms without a byte it must report a
// timeout, not hand over what it has.
void PinnedHttpClientTest::silenceAfterTheAnswerStillTimesOut() {
  TlsTestServer server(QStringLiteral("pinned-activation.crt"), QStringLiteral("pinned-activation.key"));
  server.setReply({.bytes = answer("{}"), .keepOpen = true});
  auto client = PinnedHttpClient::create(local(server.port()), testcerts::pinnedAuthority(),
                                         {.silence = std::chrono::milliseconds(150)});

  const auto result = settle(client->send(post()));
  QVERIFY(result.done);
  QVERIFY(result.errorAs<HttpException>());
  QCOMPARE(result.errorAs<HttpException>()->kind(), HttpException::Kind::Timeout);
}

void PinnedHttpClientTest::refusedConnectionFails() {
  quint16 closedPort = 0;
  {
    // Port 0 lets the system pick a free port. The probe closes at the end of this block, so
    // nothing listens on that port when the client tries it.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  auto client = PinnedHttpClient::create(local(closedPort), testcerts::pinnedAuthority());
  const auto result = settle(client->send(post()));
  QVERIFY(result.done);
  QVERIFY(result.errorAs<HttpException>());
  // A refused connection has to be distinguishable from a failed handshake and from a timeout.
  QCOMPARE(result.errorAs<HttpException>()->kind(), HttpException::Kind::Connection);
}

// The client needs an event loop but no windows, so this main creates a QCoreApplication and runs
// without a display.
QTEST_GUILESS_MAIN(PinnedHttpClientTest)
#include "pinned_http_client_test.moc"
