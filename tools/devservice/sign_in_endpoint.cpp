/*
 * Speaks just enough HTTP/1.1 over a TLS socket to serve sign-in and token refresh, one request
 * per connection. onData gathers bytes until a whole request is there, answer turns it into a
 * store call and the result into a JSON response, and the connection is then closed. The store is
 * called directly, without DevDispatcher, and its ApiExceptions become HTTP statuses.
 */
#include "sign_in_endpoint.h"

#include <nlohmann/json.hpp>

#include "core/api_exception.h"
#include "fake/fake_store.h"

namespace {

// Requests beyond this are refused rather than buffered.
constexpr qsizetype kMaxRequestBytes = 64 * 1024;

// Each header line in extra must bring its own "\r\n", because the blank line that ends the head
// follows it directly.
QByteArray response(int status, const char* reason, const QByteArray& body, const QByteArray& extra = {}) {
  return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: application/json\r\n" +
         "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" +
         body;
}

QByteArray errorBody(const QString& text) {
  return QByteArray::fromStdString(nlohmann::json{{"error", text.toStdString()}}.dump());
}

QByteArray sessionBody(const SessionState& state, const QDateTime& now) {
  nlohmann::ordered_json body;
  body["access_token"] = state.accessToken.toStdString();
  body["refresh_token"] = state.refreshToken.toStdString();
  // Measured on the store's clock, which the "advance" command can move; a session already past
  // its expiry gives 0, not a negative number.
  body["expires_in"] = std::max<qint64>(0, now.secsTo(state.expiresAt));
  body["operator_id"] = state.operatorId.toStdString();
  body["operator_name"] = state.operatorName.toStdString();
  body["subject"] = state.subject.toStdString();
  body["role"] = state.role.toStdString();
  return QByteArray::fromStdString(body.dump());
}

// A missing key and a value of another type both give an empty string, so {"totp": 123} counts as
// no code at all. The type test also keeps get from throwing.
QString text(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                     : QString();
}

}  // namespace

// The socket is the parent, so this object goes when the socket deletes itself after
// disconnecting.
SignInEndpoint::SignInEndpoint(QSslSocket* socket, FakeStore* store)
    : QObject(socket), m_socket(socket), m_store(store) {
  connect(socket, &QIODevice::readyRead, this, &SignInEndpoint::onData);
  connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
  // Bytes that arrived before the connection above was made may raise no further readyRead, so
  // they are read now.
  onData();
}

void SignInEndpoint::onData() {
  // Bytes that come in after the answer are ignored, so a connection never gets a second response.
  if (m_answered) return;
  m_received += m_socket->readAll();
  // Counts head and body together, and comes before any parsing, so an endless head is cut off
  // too.
  if (m_received.size() > kMaxRequestBytes) {
    m_answered = true;
    m_socket->write(response(413, "Payload Too Large", errorBody(QStringLiteral("request too large"))));
    m_socket->disconnectFromHost();
    return;
  }
  const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
  if (headEnd < 0) return;

  // Splitting at '\n' leaves a '\r' on the lines; trimmed() removes it.
  const QList<QByteArray> lines = m_received.left(headEnd).split('\n');
  const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
  qsizetype length = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0 && lines[i].left(colon).trimmed().toLower() == "content-length") {
      length = lines[i].mid(colon + 1).trimmed().toLongLong();
    }
  }
  // The 4 is the blank line's "\r\n\r\n". With headEnd at 100 and a length of 20, nothing is
  // answered until 124 bytes are in; each readyRead tries again.
  if (length < 0 || m_received.size() < headEnd + 4 + length) return;

  m_answered = true;
  const QByteArray body = m_received.mid(headEnd + 4, length);
  m_socket->write(requestLine.size() >= 2
                      ? answer(requestLine[0], requestLine[1], body)
                      : response(400, "Bad Request", errorBody(QStringLiteral("bad request"))));
  // Closes only after the response written above has been sent.
  m_socket->disconnectFromHost();
}

QByteArray SignInEndpoint::answer(const QByteArray& method, const QByteArray& path, const QByteArray& body) {
  // The path is compared whole, so one with a query string gets 404 as well.
  if (method != "POST" || (path != "/auth/v1/login" && path != "/auth/v1/refresh")) {
    return response(404, "Not Found", errorBody(QStringLiteral("no such endpoint")));
  }
  // The false turns parse exceptions off; bad JSON, or an empty body, comes back as a discarded
  // value instead.
  const nlohmann::json request = nlohmann::json::parse(body.toStdString(), nullptr, false);
  if (request.is_discarded() || !request.is_object()) {
    return response(400, "Bad Request", errorBody(QStringLiteral("the body is not a JSON object")));
  }
  try {
    const SessionState state = path == "/auth/v1/login"
                                   ? m_store->login(LoginRequest{.operatorId = text(request, "operator_id"),
                                                                 .user = text(request, "user"),
                                                                 .password = text(request, "password"),
                                                                 .totp = text(request, "totp")})
                                   : m_store->refresh(text(request, "refresh_token"));
    return response(200, "OK", sessionBody(state, m_store->now()));
  } catch (const ApiException& refusal) {
    if (refusal.code() == ApiException::kResourceExhausted) {
      // Only this refusal tells the client how long to wait.
      return response(429, "Too Many Requests", errorBody(refusal.message()),
                      "Retry-After: " + QByteArray::number(refusal.retryAfterSeconds()) + "\r\n");
    }
    if (refusal.code() == ApiException::kUnauthenticated ||
        refusal.code() == ApiException::kPermissionDenied) {
      return response(401, "Unauthorized", errorBody(refusal.message()));
    }
    // Any other code counts as a service problem, not as wrong credentials.
    return response(503, "Service Unavailable", errorBody(refusal.message()));
  }
}
