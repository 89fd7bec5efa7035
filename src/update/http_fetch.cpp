/*
 * Runs one GET request as a coroutine and passes the body to a handler in chunks. The reply's
 * signals, two timers and the optional byte budget drive it, and each ending goes through settle,
 * where the first outcome wins. The end of the reply is not yet the end of the fetch: bytes still
 * buffered are delivered first, as the budget allows, and then the fetch counts as complete.
 */
#include "update/http_fetch.h"

#include <algorithm>

#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <qcoro/qcorosignal.h>

#include "update/byte_budget.h"

namespace {

constexpr qint64 kChunkSize = 64 * 1024;

}  // namespace

HttpFetch::HttpFetch(Limits limits, ChunkHandler onChunk, ByteBudget* budget)
    : m_limits(limits), m_onChunk(std::move(onChunk)), m_budget(budget) {
  // This timer is started anew for each phase of the request; the deadline below is started once
  // and bounds the whole.
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this,
          [this] { settle(Outcome::TimedOut, QStringLiteral("timed out")); });
  m_deadline.setSingleShot(true);
  connect(&m_deadline, &QTimer::timeout, this,
          [this] { settle(Outcome::TimedOut, QStringLiteral("timed out")); });
}

HttpFetch::~HttpFetch() {
  if (m_reply) {
    // abort() emits finished() at once, which without the disconnect would call into an object
    // being destroyed.
    m_reply->disconnect(this);
    m_reply->abort();
    // The last signal of the reply may still be on the stack.
    m_reply->deleteLater();
  }
}

QString HttpFetch::answered(const QString& who, int status) {
  if (status >= 300 && status < 400)
    return QStringLiteral(
               "The update %1 answered %2, a redirect to another address; redirects are not followed.")
        .arg(who)
        .arg(status);
  return QStringLiteral("The update %1 answered %2.").arg(who).arg(status);
}

QString HttpFetch::reasonOf(const QString& errorString) {
  QString text = errorString.trimmed();
  // Qt leaves some reasons empty after their colon ("Decompression failed: ").
  if (text.endsWith(QLatin1Char(':'))) {
    // "Decompression failed:" loses its colon here and becomes "Decompression failed: the
    // compressed answer is damaged or cut short".
    text.chop(1);
    text += text.startsWith(QLatin1String("Decompression"))
                ? QStringLiteral(": the compressed answer is damaged or cut short")
                : QStringLiteral(": no reason given");
  }
  return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

QCoro::Task<HttpFetch::Result> HttpFetch::get(QNetworkAccessManager& network, const QUrl& url,
                                              const Limits& limits, const ChunkHandler& onChunk,
                                              ByteBudget* budget) {
  HttpFetch fetch(limits, onChunk, budget);
  fetch.start(network, url);
  // If the fetch settled during start, the signal has already gone out and waiting for it would
  // never end.
  if (!fetch.m_result) co_await qCoro(&fetch, &HttpFetch::settled);
  co_return *fetch.m_result;
}

void HttpFetch::start(QNetworkAccessManager& network, const QUrl& url) {
  QNetworkRequest request(url);
  // Only the signed address counts: an answer that sends elsewhere ends the request.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // The reply's read buffer holds the connection back only on HTTP/1: over HTTP/2 the stream's
  // data keeps arriving into memory whatever the buffer's size.
  if (m_budget) request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  m_deadline.start(m_limits.overall);
  arm(m_limits.connect);
  m_reply = network.get(request);
  if (m_budget) {
    // Once the reply buffers this much, the network layer stops reading the socket.
    m_reply->setReadBufferSize(m_budget->limit());
    // Resumes a delivery that stopped for want of room.
    connect(m_budget, &ByteBudget::roomMade, this, [this] { deliver(); });
  }
  // The phase limits follow one another: connect until the request is sent, headers until the
  // answer's status is in, then betweenChunks.
  connect(m_reply, &QNetworkReply::requestSent, this, [this] { arm(m_limits.headers); });
  connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
    if (statusIsOk()) arm(m_limits.betweenChunks);
  });
  connect(m_reply, &QNetworkReply::readyRead, this, [this] { deliver(); });
  connect(m_reply, &QNetworkReply::finished, this, [this] { onFinished(); });
  // A reply can be deleted from outside, for instance along with its network manager; this ends
  // the fetch then instead of leaving it to a timer.
  connect(m_reply, &QObject::destroyed, this,
          [this] { settle(Outcome::Failed, QStringLiteral("the request was cancelled")); });
}

void HttpFetch::arm(std::chrono::milliseconds limit) {
  if (!m_result) m_timer.start(limit);
}

// More than a query: a status other than 200, redirects and 206 included, settles the fetch. While
// no status is known yet, it answers true.
bool HttpFetch::statusIsOk() {
  const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid() || status.toInt() == 200) return true;
  settle(Outcome::BadStatus, {});
  return false;
}

// Entered on new data, on new room and at the reply's end. The loop looks at m_result each time,
// because the handler's answer may have settled the fetch.
void HttpFetch::deliver() {
  if (m_result || !m_reply || !statusIsOk()) return;
  arm(m_limits.betweenChunks);
  while (!m_result && m_reply && m_reply->bytesAvailable() > 0) {
    // With room for 10,000 bytes the chunk is at most 10,000; with room for 200,000 it is at most
    // 65,536. Nothing here calls take(), so the room shrinks only as the receiver does so.
    const qint64 size = m_budget ? std::min(kChunkSize, m_budget->room()) : kChunkSize;
    if (size == 0) {
      // Waiting for the receiver, not the network: the time between chunks does not run.
      m_timer.stop();
      // The unread bytes stay in the reply until roomMade() calls deliver() again. The overall
      // deadline keeps running meanwhile.
      m_budget->wait();
      return;
    }
    const QByteArray chunk = m_reply->read(size);
    if (auto stop = m_onChunk(chunk)) settle(Outcome::Stopped, *stop);
  }
  // Reached once the buffer is drained; an empty body gets here straight from onFinished.
  if (!m_result && m_replyDone) settle(Outcome::Complete, {});
}

void HttpFetch::onFinished() {
  if (m_result || !m_reply) return;
  const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Goes before the error switch, since Qt also reports statuses such as 404 as errors and they
  // would end up as Failed.
  if (status.isValid() && status.toInt() != 200) {
    settle(Outcome::BadStatus, {});
    return;
  }
  const QString text = reasonOf(m_reply->errorString());
  switch (m_reply->error()) {
    case QNetworkReply::NoError:
      // If the budget is full now, this flag lets a later deliver() complete the fetch.
      m_replyDone = true;
      deliver();
      return;
    case QNetworkReply::TimeoutError:
      settle(Outcome::TimedOut, text);
      return;
    case QNetworkReply::SslHandshakeFailedError:
      settle(Outcome::Untrusted, text);
      return;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
      settle(Outcome::Unreachable, text);
      return;
    default:
      settle(Outcome::Failed, text);
      return;
  }
}

void HttpFetch::settle(Outcome outcome, QString message) {
  if (m_result) return;
  // The status is read while the reply is still at hand. With the result set, any later call
  // returns at the top.
  m_result =
      Result{.outcome = outcome,
             .status = m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0,
             .message = std::move(message)};
  m_timer.stop();
  m_deadline.stop();
  if (m_reply) {
    m_reply->disconnect(this);
    // Not from inside the reply's own signal: the client would report its error twice.
    QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
  }
  // Comes last, so that whoever it wakes finds the result stored and both timers stopped.
  emit settled();
}
