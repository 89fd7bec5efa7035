#pragma once

#include <chrono>

#include <QtGlobal>

// The read limits of one PinnedHttpClient exchange; tests shorten them.
struct HttpLimits {
  std::chrono::milliseconds connect = std::chrono::seconds(10);
  // No byte for this long, at any point after connecting, fails the request.
  std::chrono::milliseconds silence = std::chrono::seconds(30);
  qint64 maxResponseBytes = 1'048'576;
};
