#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>

#include "core/auth_api.h"
#include "grpc/endpoint.h"
#include "grpc/http_response.h"
#include "grpc/pinned_http_client.h"

// The live sign-in client: login and refresh as JSON over the pinned HTTPS client, logout through
// the backend's gRPC call. Every failure leaves as ApiException.
class HttpAuthApi final : public QObject, public AuthApi {
 public:
  struct Options {
    Endpoint endpoint;
    // A new client per request.
    std::function<std::unique_ptr<PinnedHttpClient>()> clientFactory;
    std::function<QCoro::Task<void>(SessionState)> logoutCall;
    // The whole exchange; the connection underneath is left to its own limits.
    std::chrono::milliseconds exchangeLimit = std::chrono::seconds(15);
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
  };

  static constexpr const char* kRefusedMessage = "sign-in refused";
  static constexpr const char* kTooManyMessage = "too many attempts";
  static constexpr const char* kNotAvailableMessage =
      "The sign-in service is not available right now. Try again in a moment.";
  static constexpr const char* kNotReachableMessage =
      "The sign-in service is not reachable. Check the connection and try again.";
  static constexpr qint64 kDefaultRetryAfter = 60;

  // What the sign-in request typed, for an answer that leaves them out.
  struct Typed {
    QString operatorId;
    QString user;
  };

  explicit HttpAuthApi(Options options, QObject* parent = nullptr);

  QCoro::Task<SessionState> login(LoginRequest request) override;
  QCoro::Task<SessionState> refresh(SessionState state) override;
  QCoro::Task<void> logout(SessionState state) override;

  // The text under "error", else under "message", of a JSON object body; none otherwise.
  static std::optional<QString> errorMessage(const QString& body);
  // The body as text by the charset of its content-type; none when it is not valid text in it.
  static std::optional<QString> decodeBody(const HttpResponse& response);
  // The session of a 200 answer's text, received at now; a malformed answer (not an object, a
  // value of the wrong type, an empty or absent access or refresh token, no "expires_in") throws
  // std::runtime_error.
  static SessionState sessionFrom(const QString& text, const QDateTime& now,
                                  const std::optional<Typed>& typed);

 private:
  QCoro::Task<SessionState> post(QString path, QByteArray body, std::optional<Typed> typed);

  Options m_options;
};
