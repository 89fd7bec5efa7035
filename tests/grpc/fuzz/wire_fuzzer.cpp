// libFuzzer target: the sign-in answer parser, the chunked decoder and the gRPC error mapping
// must never crash, whatever bytes arrive. The first byte picks the entry point.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QByteArray>

#include "core/api_exception.h"
#include "grpc/http_exception.h"
#include "grpc/pinned_http_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  switch (selector % 4) {
    case 0:
      try {
        const HttpResponse response = PinnedHttpClient::parse(bytes);
        if (response.contentLength != response.body.size()) __builtin_trap();
      } catch (const HttpException&) {
      }
      break;
    case 1:
      try {
        const QByteArray body = PinnedHttpClient::dechunk(bytes);
        if (body.size() > bytes.size()) __builtin_trap();
      } catch (const HttpException&) {
      }
      break;
    case 2: {
      // The trailer as it arrives: base64 text of a google.rpc.Status.
      ApiException::Metadata trailers{{"grpc-status-details-bin", bytes.toStdString()}};
      const ApiException error = ApiException::fromGrpc(selector >> 2, std::nullopt, trailers);
      if (error.message().isEmpty()) __builtin_trap();
      break;
    }
    default: {
      // Details grpc++ already took out of the trailer: a binary google.rpc.Status.
      const ApiException error =
          ApiException::fromGrpc(selector >> 2, QStringLiteral("message"), {}, bytes.toStdString());
      (void)error.toString();
      break;
    }
  }
  return 0;
}
