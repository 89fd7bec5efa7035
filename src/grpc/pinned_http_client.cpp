#include "grpc/pinned_http_client.h"

#include <algorithm>
#include <map>
#include <optional>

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

namespace {

// One answer head: its status line and header lines, ending at bodyStart.
struct Head {
  int status = 0;
  std::map<QString, QString> headers;
  qsizetype bodyStart = 0;
  std::optional<qsizetype> contentLength;
  bool chunked = false;
};

bool isDecimal(const QString& text) {
  if (text.isEmpty() || text.size() > 18) return false;
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return true;
}

// The head starting at `from`; none while its blank line has not arrived. The blank line is looked
// for from `searchFrom` on, which a caller that saw part of the head already may move forward.
std::optional<Head> readHead(const QByteArray& bytes, qsizetype from, qsizetype searchFrom = 0) {
  const qsizetype headEnd = bytes.indexOf("\r\n\r\n", std::max(from, searchFrom));
  if (headEnd < 0) return std::nullopt;

  const QStringList lines =
      QString::fromLatin1(bytes.mid(from, headEnd - from)).split(QStringLiteral("\r\n"));
  const QStringList statusWords = lines.first().split(QLatin1Char(' '));
  bool isNumber = false;
  const int status = statusWords.size() >= 2 ? statusWords.at(1).toInt(&isNumber, 10) : 0;
  if (!isNumber) throw malformed("malformed status line");

  Head head;
  head.status = status;
  head.bodyStart = headEnd + 4;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString& line = lines.at(i);
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon <= 0) continue;
    const QString name = line.left(colon).trimmed().toLower();
    const QString value = line.mid(colon + 1).trimmed();
    head.headers[name] = value;
    if (name == QLatin1String("content-length")) {
      // Two different lengths leave the end of the answer open to either reading.
      if (!isDecimal(value) || (head.contentLength && *head.contentLength != value.toLongLong()))
        throw malformed("malformed content-length");
      head.contentLength = value.toLongLong();
    }
  }
  const auto encoding = head.headers.find(QStringLiteral("transfer-encoding"));
  head.chunked =
      encoding != head.headers.end() && encoding->second.toLower().contains(QLatin1String("chunked"));
  return head;
}

// The final answer's head, past any interim 1xx answers (RFC 9110 15.2), which carry no body;
// none while it has not all arrived.
std::optional<Head> finalHead(const QByteArray& bytes) {
  qsizetype from = 0;
  while (true) {
    std::optional<Head> head = readHead(bytes, from);
    if (!head) return std::nullopt;
    // A switch of protocols was never asked for.
    if (head->status == 101) throw malformed("malformed status line");
    if (head->status < 100 || head->status > 199) return head;
    from = head->bodyStart;
  }
}

bool hasNoBody(int status) {
  return status == 204 || status == 304;
}

// Where a chunked body that starts at `from` ends, trailers included; none while more is to come.
// A malformed size line ends it where it stands, so that parsing refuses it at once.
// `from` moves on past each chunk that has wholly arrived, so that a later call goes on from there.
std::optional<qsizetype> chunkedEnd(const QByteArray& bytes, qsizetype& from) {
  qsizetype position = from;
  while (true) {
    from = position;
    const qsizetype lineEnd = bytes.indexOf("\r\n", position);
    if (lineEnd < 0) return std::nullopt;
    QString sizeText = QString::fromLatin1(bytes.mid(position, lineEnd - position));
    const qsizetype extension = sizeText.indexOf(QLatin1Char(';'));
    if (extension >= 0) sizeText.truncate(extension);
    sizeText = sizeText.trimmed();
    bool fits = false;
    const qulonglong size = isHexNumber(sizeText) ? sizeText.toULongLong(&fits, 16) : 0;
    if (!fits) return bytes.size();
    const qsizetype dataStart = lineEnd + 2;
    if (size == 0) {
      if (bytes.mid(dataStart, 2) == "\r\n") return dataStart + 2;
      const qsizetype trailersEnd = bytes.indexOf("\r\n\r\n", dataStart);
      if (trailersEnd < 0) return std::nullopt;
      return trailersEnd + 4;
    }
    if (size > static_cast<qulonglong>(bytes.size() - dataStart)) return std::nullopt;
    position = dataStart + static_cast<qsizetype>(size) + 2;
    if (position > bytes.size()) return std::nullopt;
  }
}

}  // namespace

std::optional<qsizetype> PinnedHttpClient::completeLength(const QByteArray& bytes, Progress* progress) {
  Progress fromStart;
  Progress& at = progress ? *progress : fromStart;
  std::optional<Head> head;
  try {
    while (true) {
      head = readHead(bytes, at.headFrom, at.headSearchFrom);
      if (!head) {
        // The blank line may start in the last three bytes seen.
        at.headSearchFrom = std::max(at.headFrom, bytes.size() - 3);
        return std::nullopt;
      }
      if (head->status == 101) throw malformed("malformed status line");
      if (head->status < 100 || head->status > 199) break;
      at.headFrom = head->bodyStart;
      at.headSearchFrom = head->bodyStart;
    }
  } catch (const HttpException&) {
    return bytes.size();
  }
  if (hasNoBody(head->status)) return head->bodyStart;
  if (head->chunked) {
    at.chunkFrom = std::max(at.chunkFrom, head->bodyStart);
    return chunkedEnd(bytes, at.chunkFrom);
  }
  if (head->contentLength) {
    const qsizetype end = head->bodyStart + *head->contentLength;
    if (end <= bytes.size()) return end;
  }
  return std::nullopt;
}

HttpResponse PinnedHttpClient::parse(const QByteArray& bytes) {
  const std::optional<Head> head = finalHead(bytes);
  if (!head) throw malformed("malformed response");

  HttpResponse response;
  response.statusCode = head->status;
  response.headers = head->headers;
  if (hasNoBody(head->status)) {
    // Nothing after the head belongs to this answer.
  } else if (head->chunked) {
    response.body = dechunk(bytes.mid(head->bodyStart));
  } else if (head->contentLength) {
    const qsizetype available = bytes.size() - head->bodyStart;
    if (available < *head->contentLength) throw malformed("response cut short");
    response.body = bytes.mid(head->bodyStart, *head->contentLength);
  } else {
    response.body = bytes.mid(head->bodyStart);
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
