#pragma once

#include <map>
#include <optional>
#include <string>

#include <QString>

// What a service volunteers about updates on one response.
//
// The gRPC channel layer feeds these to the updater. For every call it should:
//   1. add the request metadata entry "x-varnet-app" = AppIdentity::header() of
//      Updater::installed()->identity() (nothing when no updater is installed); installed() is
//      read on the UI thread, and the identity never changes, so the header text may be taken once
//      there and handed to gRPC threads as a copy;
//   2. when the response headers arrive, and again when the trailers arrive, collect that metadata
//      with lower-case names; with the trailers, add "grpc-status" (the final status code in
//      decimal) and "grpc-message" (the status message in its wire form, percent-encoded;
//      encodeGrpcMessage() turns grpc++'s decoded message back into it), because grpc++ keeps
//      those two entries to itself;
//   3. hand each set to Updater::noteSignals(ServerSignals::fromMetadata(metadata)), on the UI thread
//      (post it there from a gRPC thread with a queued invocation).
struct ServerSignals {
  using Metadata = std::multimap<std::string, std::string>;

  std::optional<qint64> latestBuild;
  std::optional<qint64> minimumBuild;
  std::optional<QString> refusal;

  bool isEmpty() const { return !latestBuild && !minimumBuild && !refusal; }

  static ServerSignals fromMetadata(const Metadata& metadata);
  // gRPC's percent-encoding of a status message: bytes outside printable ASCII, and '%', as %XX.
  static std::string encodeGrpcMessage(const std::string& message);
};
