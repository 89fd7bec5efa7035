// libFuzzer target: the sign-in path from the bytes on the wire to the session, as the client takes
// an answer: where the answer ends, the HTTP answer itself, its text by its charset, then the
// session in its JSON. Each step answers with a result or its own failure; never a crash, a hang or
// another exception.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include <QByteArray>
#include <QDateTime>

#include "grpc/http_auth_api.h"
#include "grpc/http_exception.h"
#include "grpc/pinned_http_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<qsizetype> whole = PinnedHttpClient::completeLength(bytes);
  if (whole && (*whole < 0 || *whole > bytes.size())) __builtin_trap();
  // Read in two pieces, going on from where the first left off, the answer ends at the same place.
  PinnedHttpClient::Progress progress;
  if (!PinnedHttpClient::completeLength(bytes.left(bytes.size() / 2), &progress) &&
      PinnedHttpClient::completeLength(bytes, &progress) != whole)
    __builtin_trap();

  std::optional<HttpResponse> response;
  try {
    // As the exchange takes it: cut where its framing ends, else everything up to the close.
    response = PinnedHttpClient::parse(whole ? bytes.left(*whole) : bytes);
  } catch (const HttpException&) {
    return 0;
  }
  if (response->contentLength != response->body.size()) __builtin_trap();
  // A framed answer is the same whatever arrives behind it (parse() of the rest may not throw).
  if (whole && PinnedHttpClient::parse(bytes).body != response->body) __builtin_trap();

  const std::optional<QString> text = HttpAuthApi::decodeBody(*response);
  if (!text) return 0;
  (void)HttpAuthApi::errorMessage(*text);
  const QDateTime now(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC);
  try {
    const SessionState state = HttpAuthApi::sessionFrom(
        *text, now, HttpAuthApi::Typed{.operatorId = QStringLiteral("op"), .user = QStringLiteral("user")});
    if (state.accessToken.isEmpty() || state.refreshToken.isEmpty() || !state.expiresAt.isValid())
      __builtin_trap();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
