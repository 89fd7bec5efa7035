/*
 * Writes HTTP/1.1 requests by hand and parses the answers. start() joins head and body and gives
 * them to an HttpExchange, which later calls parse() on all the bytes received; send() wraps the
 * same path for coroutines. As the end of an answer is marked by the server closing, every request
 * asks for that, and parse() always works on a complete buffer.
 */
#include "grpc/pinned_http_client.h"

#include <QSslCertificate>
#include <QStringList>

#include "grpc/completion.h"
#include "grpc/http_exception.h"
#include "grpc/http_exchange.h"

namespace {

HttpException malformed(const char* what) {
  return HttpException(HttpException::Kind::Protocol, QString::fromLatin1(what));
}

// An empty text, a sign or a "0x" prefix gives false, so the conversion in dechunk() sees bare
// digits only.
bool isHexNumber(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text) {
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
          (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
          (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
      return false;
    }
  }
  return true;
}

}  // namespace

PinnedHttpClient::PinnedHttpClient(Endpoint endpoint, QSslConfiguration tls, Limits limits)
    : m_endpoint(std::move(endpoint)), m_tls(std::move(tls)), m_limits(limits) {}

std::unique_ptr<PinnedHttpClient> PinnedHttpClient::create(const QByteArray& authorityPem) {
  return create(Endpoint::activation(), authorityPem);
}

std::unique_ptr<PinnedHttpClient> PinnedHttpClient::create(Endpoint endpoint, const QByteArray& authorityPem,
                                                           Limits limits) {
  return std::make_unique<PinnedHttpClient>(std::move(endpoint), pinnedConfiguration(authorityPem), limits);
}

QSslConfiguration PinnedHttpClient::pinnedConfiguration(const QByteArray& authorityPem) {
  // Starts from a copy of the defaults, so the process-wide configuration stays unchanged. If the
  // PEM text holds no certificate, the list is empty and no server's chain can be verified.
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  // Replacing the list also turns off loading the system's roots on demand.
  tls.setCaCertificates(QSslCertificate::fromData(authorityPem, QSsl::Pem));
  // A certificate that fails the check ends the handshake with an error instead of being let
  // through.
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  // parse() understands only HTTP/1.1 text, so no other protocol is offered.
  tls.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
  return tls;
}

QCoro::Task<HttpResponse> PinnedHttpClient::send(HttpRequest request) {
  Completion<Outcome> done;
  start(std::move(request), [done](Outcome outcome) { done.complete(std::move(outcome)); });
  // No member is used after this point, so the client may be destroyed while the coroutine waits.
  Outcome outcome = co_await done;
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return std::move(*outcome.response);
}

void PinnedHttpClient::start(HttpRequest request, std::function<void(Outcome)> done) const {
  QByteArray bytes = requestHead(request) + request.body;
  // The exchange has no parent and deletes itself when finished. It keeps its own copies of the
  // endpoint and limits.
  auto* exchange = new HttpExchange(m_endpoint, m_tls, m_limits, std::move(bytes), std::move(done));
  exchange->start();
}

QByteArray PinnedHttpClient::requestHead(const HttpRequest& request) const {
  QString target = request.url.path(QUrl::FullyEncoded);
  if (target.isEmpty()) target = QStringLiteral("/");
  // The encoded forms keep escapes as they are on the wire: a path /a b with query x=1 becomes
  // /a%20b?x=1.
  if (request.url.hasQuery()) target += QLatin1Char('?') + request.url.query(QUrl::FullyEncoded);

  QString head = request.method + QLatin1Char(' ') + target + QStringLiteral(" HTTP/1.1\r\n");
  // Host comes from the endpoint, not from the request's URL.
  head += QStringLiteral("Host: %1:%2\r\n").arg(m_endpoint.authority).arg(m_endpoint.port);
  head += QStringLiteral("Connection: close\r\n");
  head += QStringLiteral("Content-Length: %1\r\n").arg(request.body.size());
  for (const auto& [name, value] : request.headers) {
    const QString lower = name.toLower();
    // These three are already written above, so a caller's own versions are dropped in any letter
    // case; sending them twice could contradict the real length or keep the connection open.
    if (lower == QLatin1String("host") || lower == QLatin1String("content-length") ||
        lower == QLatin1String("connection")) {
      continue;
    }
    head += name + QStringLiteral(": ") + value + QStringLiteral("\r\n");
  }
  head += QStringLiteral("\r\n");
  return head.toUtf8();
}

HttpResponse PinnedHttpClient::parse(const QByteArray& bytes) {
  // The first blank line ends the head. Everything after its four bytes is body, even if it
  // contains another blank line.
  const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
  if (headEnd < 0) throw malformed("malformed response");

  const QStringList lines = QString::fromLatin1(bytes.left(headEnd)).split(QStringLiteral("\r\n"));
  const QStringList statusWords = lines.first().split(QLatin1Char(' '));
  bool isNumber = false;
  // The second word is the status: "HTTP/1.1 200 OK" gives 200. With fewer than two words isNumber
  // stays false and the line is rejected.
  const int status = statusWords.size() >= 2 ? statusWords.at(1).toInt(&isNumber, 10) : 0;
  if (!isNumber) throw malformed("malformed status line");

  HttpResponse response;
  response.statusCode = status;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString& line = lines.at(i);
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    // Lines without a colon, or with nothing before it, are skipped rather than failing the
    // answer.
    if (colon <= 0) continue;
    response.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
  }

  response.body = bytes.mid(headEnd + 4);
  if (response.header(QStringLiteral("transfer-encoding")).toLower().contains(QLatin1String("chunked"))) {
    response.body = dechunk(response.body);
  }
  response.contentLength = response.body.size();
  return response;
}

// Joins the chunks of a body. For "4\r\nWiki\r\n0\r\n\r\n" the size line ends at 1, data starts at
// 3, four bytes are copied, and the position moves to 3 + 4 + 2 = 9, where the zero chunk stops
// the loop. Trailers after it are ignored.
QByteArray PinnedHttpClient::dechunk(const QByteArray& body) {
  QByteArray decoded;
  qsizetype position = 0;
  while (position < body.size()) {
    const qsizetype lineEnd = body.indexOf("\r\n", position);
    // A size line without a line break runs to the end of the body, leaving no data: only a zero
    // size is then accepted.
    const qsizetype sizeEnd = lineEnd < 0 ? body.size() : lineEnd;
    const qsizetype dataStart = lineEnd < 0 ? body.size() : lineEnd + 2;

    QString sizeText = QString::fromLatin1(body.mid(position, sizeEnd - position));
    // A chunk extension is cut off, so "1a;name=x" is read as 1a, which is 26 bytes.
    const qsizetype extension = sizeText.indexOf(QLatin1Char(';'));
    if (extension >= 0) sizeText.truncate(extension);
    sizeText = sizeText.trimmed();
    if (!isHexNumber(sizeText)) throw malformed("malformed chunk");

    bool fits = false;
    const qulonglong size = sizeText.toULongLong(&fits, 16);
    // A number too large for the type also converts to 0, so fits has to be tested here, or it
    // would pass for the last chunk.
    if (fits && size == 0) break;
    // Comparing with the bytes left, rather than adding size to dataStart, avoids overflow and
    // makes the cast below lossless.
    if (!fits || size > static_cast<qulonglong>(body.size() - dataStart)) throw malformed("malformed chunk");

    decoded.append(body.constData() + dataStart, static_cast<qsizetype>(size));
    position = dataStart + static_cast<qsizetype>(size) + 2;
  }
  return decoded;
}
