/*
 * Works out a pairing's countdown from its two timestamps and a given moment, without reading the
 * clock or keeping state between calls.
 */
#include "ui/screens/pairings/pairing_countdown.h"

#include <algorithm>

#include "ui/format/format.h"

namespace {

// Protobuf nanoseconds are cut to microseconds: 1,500 ns counts as 1 µs.
std::chrono::microseconds sinceEpoch(const google::protobuf::Timestamp& ts) {
  return std::chrono::seconds(ts.seconds()) + std::chrono::microseconds(ts.nanos() / 1000);
}

}  // namespace

PairingCountdown PairingCountdown::at(const varnet::activation::v1::PendingPairing& pairing,
                                      const QDateTime& now) {
  using std::chrono::duration_cast;
  PairingCountdown out;
  const auto nowSinceEpoch = std::chrono::milliseconds(now.toMSecsSinceEpoch());
  out.remaining = sinceEpoch(pairing.expires()) - nowSinceEpoch;
  out.expired = out.remaining.count() < 0;
  out.lifetimeSeconds =
      duration_cast<std::chrono::seconds>(sinceEpoch(pairing.expires()) - sinceEpoch(pairing.started()))
          .count();
  // The cast drops fractions towards zero, so half a second past expiry gives 0 here although
  // expired is already true.
  const qint64 remainingSeconds = duration_cast<std::chrono::seconds>(out.remaining).count();
  if (out.lifetimeSeconds != 0)
    out.fraction = std::clamp(qreal(remainingSeconds) / qreal(out.lifetimeSeconds), qreal(0), qreal(1));
  // With 1:59 left the cast gives 1, which is urgent; 2:00 gives 2, which is not. Negative times
  // count as urgent too, which is why chipTone tests expired first.
  out.urgent = duration_cast<std::chrono::minutes>(out.remaining).count() < 2;
  return out;
}

QString PairingCountdown::chipLabel() const {
  return fmtCountdown(remaining);
}

QString PairingCountdown::chipTone() const {
  if (expired) return QStringLiteral("bad");
  return urgent ? QStringLiteral("warn") : QStringLiteral("good");
}
