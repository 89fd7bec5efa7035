/*
 * Turns a sign-in or refresh into one JSON POST and its answer into a session or an ApiException.
 * login() and refresh() only build the body; post() sends it on a fresh client, waits for the
 * answer or the time limit, decodes the text and then chooses by status code. A 200 goes to
 * sessionFrom(), whose parse errors post() turns into the same failure as a broken connection.
 * Nothing is kept between requests, so the caller stores the session it gets.
 */
#include "grpc/http_auth_api.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "core/api_exception.h"
#include "grpc/completion.h"
#include "grpc/http_exception.h"

namespace {

using Json = nlohmann::json;

ApiException notReachable() {
  return ApiException(ApiException::kUnavailable, QString::fromLatin1(HttpAuthApi::kNotReachableMessage));
}

// A text field: absent or null gives none; any other type is a malformed answer.
std::optional<QString> textField(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) throw std::runtime_error("wrong type in the sign-in answer");
  return QString::fromStdString(found->get<std::string>());
}

qint64 expiresIn(const Json& object) {
  // A year is far beyond any token's life; the cap only keeps the date arithmetic finite, for
  // whole numbers and fractions alike.
  constexpr qint64 kCap = 365LL * 24 * 3600;
  const auto found = object.find("expires_in");
  // A session whose end is not known cannot be renewed in time.
  if (found == object.end() || found->is_null())
    throw std::runtime_error("sign-in answer without expires_in");
  // Checked before is_number_integer(), which also holds for unsigned values.
  if (found->is_number_unsigned())
    return static_cast<qint64>(std::min<std::uint64_t>(found->get<std::uint64_t>(), kCap));
  // The JSON parser stores whole numbers from zero up as unsigned, so from parsed text only
  // negative ones get here. -5 stays -5 and gives a session that ended five seconds before it was
  // received.
  if (found->is_number_integer()) return std::clamp<qint64>(found->get<qint64>(), -kCap, kCap);
  if (found->is_number_float()) {
    // 3599.9 becomes 3599 and 1e300 becomes the cap of 31536000. The clamp has to come before the
    // cast, because converting a double that does not fit the integer type is undefined; NaN is
    // refused first because clamping would not remove it.
    const double seconds = std::trunc(found->get<double>());
    if (std::isnan(seconds)) throw std::runtime_error("expires_in is not a number");
    return static_cast<qint64>(std::clamp<double>(seconds, -kCap, kCap));
  }
  throw std::runtime_error("wrong type for expires_in");
}

// Reads a retry-after value given in seconds: " 120 " gives 120, while "-5", "1.5" or a date gives
// none, and the caller then uses its default.
std::optional<qint64> wholeSeconds(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  for (const QChar c : trimmed) {
    // isDigit() also accepts digits of other scripts, so the range check narrows it to 0 to 9.
    if (!c.isDigit() || c.unicode() > 0x7f) return std::nullopt;
  }
  bool ok = false;
  const qint64 value = trimmed.toLongLong(&ok);
  // Digits alone can still be too large for 64 bits; the conversion then fails and counts as no
  // value.
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

}  // namespace

HttpAuthApi::HttpAuthApi(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {}

// Not a coroutine itself: it builds the body and hands on post()'s task. The typed operator and
// user go along to fill gaps in the answer.
QCoro::Task<SessionState> HttpAuthApi::login(LoginRequest request) {
  nlohmann::ordered_json body;
  body["operator_id"] = request.operatorId.toStdString();
  body["user"] = request.user.toStdString();
  body["password"] = request.password.toStdString();
  body["totp"] = request.totp.toStdString();
  return post(QStringLiteral("/auth/v1/login"), QByteArray::fromStdString(body.dump()),
              Typed{.operatorId = request.operatorId, .user = request.user});
}

QCoro::Task<SessionState> HttpAuthApi::refresh(SessionState state) {
  nlohmann::ordered_json body;
  body["refresh_token"] = state.refreshToken.toStdString();
  // Nothing was typed here, so an answer that leaves out operator or subject gives them as empty
  // strings.
  return post(QStringLiteral("/auth/v1/refresh"), QByteArray::fromStdString(body.dump()), std::nullopt);
}

QCoro::Task<void> HttpAuthApi::logout(SessionState state) {
  // Without a logout function this finishes at once and reports success.
  if (m_options.logoutCall) co_await m_options.logoutCall(std::move(state));
}

// The parameters are taken by value because the coroutine outlives the caller's arguments once it
// suspends.
QCoro::Task<SessionState> HttpAuthApi::post(QString path, QByteArray body, std::optional<Typed> typed) {
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  url.setHost(m_options.endpoint.host);
  url.setPort(m_options.endpoint.port);
  url.setPath(path);
  HttpRequest request{.method = QStringLiteral("POST"),
                      .url = url,
                      .headers = {{QStringLiteral("content-type"), QStringLiteral("application/json")}},
                      .body = std::move(body)};

  // The answer and the time limit both complete this one object, and the first to come decides.
  // The timer is not stopped by an answer, so a second completion has to be harmless.
  Completion<PinnedHttpClient::Outcome> done;
  // The client is a temporary that is destroyed at the end of this statement, so the running
  // exchange must not depend on it.
  m_options.clientFactory()->start(
      std::move(request), [done](PinnedHttpClient::Outcome outcome) { done.complete(std::move(outcome)); });
  QTimer::singleShot(m_options.exchangeLimit, this, [done] {
    done.complete({.response = std::nullopt,
                   .error = std::make_exception_ptr(HttpException(
                       HttpException::Kind::Timeout, QStringLiteral("sign-in exchange timed out")))});
  });

  // This object can be deleted during the wait. The guard is checked before m_options is read
  // again.
  QPointer guard(this);
  PinnedHttpClient::Outcome outcome = co_await done;
  if (!guard) throw notReachable();

  try {
    if (outcome.error) std::rethrow_exception(outcome.error);
    const HttpResponse& response = *outcome.response;
    // Decoding comes before the status check, so a body that is not valid in its charset reads as
    // not reachable even with a 401 or 500.
    const std::optional<QString> text = decodeBody(response);
    if (!text) throw notReachable();

    const int status = response.statusCode;
    if (status == 200) co_return sessionFrom(*text, m_options.clock(), typed);
    if (status == 401 || status == 403) {
      throw ApiException(ApiException::kUnauthenticated,
                         errorMessage(*text).value_or(QString::fromLatin1(kRefusedMessage)));
    }
    if (status == 429) {
      // With "retry-after: 120" the exception carries 120 seconds; with the header absent or
      // unreadable it carries 60.
      throw ApiException(
          ApiException::kResourceExhausted,
          errorMessage(*text).value_or(QString::fromLatin1(kTooManyMessage)),
          varnet::activation::v1::ERROR_REASON_UNSPECIFIED,
          wholeSeconds(response.header(QStringLiteral("retry-after"))).value_or(kDefaultRetryAfter));
    }
    // Any other status ends here, a 500 as well as a 204 or a redirect.
    throw ApiException(ApiException::kUnavailable, QString::fromLatin1(kNotAvailableMessage));
  } catch (const ApiException&) {
    throw;
  } catch (...) {
    // Connection failures, the time limit and malformed 200 answers all become one message, so no
    // other exception type reaches the caller.
    throw notReachable();
  }
}

SessionState HttpAuthApi::sessionFrom(const QString& text, const QDateTime& now,
                                      const std::optional<Typed>& typed) {
  // The last argument turns parse exceptions off; bad JSON comes back as a discarded value
  // instead.
  const Json answer = Json::parse(text.toStdString(), nullptr, false);
  if (answer.is_discarded() || !answer.is_object())
    throw std::runtime_error("sign-in answer is not an object");
  const std::optional<QString> accessToken = textField(answer, "access_token");
  if (!accessToken || accessToken->isEmpty())
    throw std::runtime_error("sign-in answer without an access token");
  // Without a refresh token the session could only end at its expiry, however busy the operator.
  const std::optional<QString> refreshToken = textField(answer, "refresh_token");
  if (!refreshToken || refreshToken->isEmpty())
    throw std::runtime_error("sign-in answer without a refresh token");

  SessionState state;
  state.accessToken = *accessToken;
  state.refreshToken = *refreshToken;
  // The lifetime counts from receipt: an answer at 12:00:00 with expires_in 900 ends at 12:15:00.
  state.expiresAt = now.addSecs(expiresIn(answer));
  // The typed value steps in only when the field is absent or null; an empty text from the service
  // is kept.
  state.operatorId = textField(answer, "operator_id").value_or(typed ? typed->operatorId : QString());
  state.operatorName = textField(answer, "operator_name").value_or(QString());
  state.subject = textField(answer, "subject").value_or(typed ? typed->user : QString());
  state.role = textField(answer, "role").value_or(QString());
  return state;
}

std::optional<QString> HttpAuthApi::errorMessage(const QString& body) {
  const Json parsed = Json::parse(body.toStdString(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  // Unlike textField(), a value of another type is skipped, not refused: an object under "error"
  // with "locked" under "message" gives "locked".
  for (const char* key : {"error", "message"}) {
    const auto found = parsed.find(key);
    if (found != parsed.end() && found->is_string()) return QString::fromStdString(found->get<std::string>());
  }
  return std::nullopt;
}

std::optional<QString> HttpAuthApi::decodeBody(const HttpResponse& response) {
  const QStringList parts = response.header(QStringLiteral("content-type")).split(QLatin1Char(';'));
  // Splitting an absent header still yields one empty part, so first() has something to return.
  const QString type = parts.first().trimmed().toLower();
  std::optional<QString> charset;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const qsizetype equals = parts.at(i).indexOf(QLatin1Char('='));
    if (equals < 0 || parts.at(i).left(equals).trimmed().toLower() != QLatin1String("charset")) continue;
    QString name = parts.at(i).mid(equals + 1).trimmed();
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
      name = name.mid(1, name.size() - 2);
    }
    charset = name.toLower();
  }

  const QByteArray& body = response.body;
  // A named charset overrides the type. Without one, JSON is read as UTF-8 and everything else as
  // Latin-1.
  const bool utf8 = charset ? *charset == QLatin1String("utf-8") : type == QLatin1String("application/json");
  if (utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(body);
    if (decoder.hasError()) return std::nullopt;
    return text;
  }
  if (charset && *charset == QLatin1String("us-ascii")) {
    for (const char byte : body) {
      if (static_cast<unsigned char>(byte) > 0x7f) return std::nullopt;
    }
  }
  // Latin-1 maps every byte to a character, so this cannot fail; charsets not handled above end up
  // here too.
  return QString::fromLatin1(body);
}
