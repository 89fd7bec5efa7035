#pragma once

#include <optional>

#include <QString>

// How the development service runs; set from its command line.
struct DevServiceOptions {
  QString host = QStringLiteral("127.0.0.1");
  // 0 picks a free port; the chosen ports are printed on standard output.
  quint16 activationPort = 9000;
  quint16 assurancePort = 9100;
  QString certDir;
  // Update signals sent with every answer.
  std::optional<QString> latestBuild;
  // Also the lowest build served: a call whose "x-varnet-app" names an older build is refused as
  // "app-update-required".
  std::optional<QString> minimumBuild;
  // The text of an "app-update-required" refusal. Without a minimum build every call is refused.
  std::optional<QString> refusal;
  // Refuse calls that carry no "x-varnet-app", and write each call's header on standard error.
  bool requireApp = false;
  // Pad the gateway's devices body to at least this many bytes (0: as the demo gateway answers), so
  // that a gateway view can pass a client's receive limit.
  int gatewayBodyBytes = 0;
  // The shortest wait between two pings of a client on a connection that carries no data, with or
  // without calls; a client that pings sooner gets a strike, and the third strike brings GOAWAY
  // ("too_many_pings").
  int minPingIntervalMs = 1000;
  // Hold pings to a default gRPC server's policy instead: one per 5 minutes without data, none
  // while no call is open.
  bool defaultPingPolicy = false;
  // No demo activity and no simulated network delay: what tests need.
  bool quiet = false;
  // Read commands ("advance <seconds>") from standard input. Off for a terminal: a background job
  // that reads its terminal is stopped by it.
  bool readCommands = false;
};
