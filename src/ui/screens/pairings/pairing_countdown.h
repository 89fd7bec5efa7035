#pragma once

#include <chrono>

#include <QDateTime>
#include <QString>

#include "activation/v1/activation.pb.h"

// Where a pending pairing stands at one moment: what its tile shows. Computed afresh at every
// redraw from the pairing's timestamps and the moment, never counted down by a timer of its own.
struct PairingCountdown {
  std::chrono::microseconds remaining{};
  // Below zero; zero itself is not expired.
  bool expired = false;
  // expires - started, in whole seconds.
  qint64 lifetimeSeconds = 0;
  // Remaining whole seconds over the lifetime, clamped to 0…1; 0 for a lifetime of 0.
  qreal fraction = 0;
  // Fewer than 2 whole minutes left.
  bool urgent = false;

  // "expired", or the remaining time as "M:SS".
  QString chipLabel() const;
  // "bad" when expired, "warn" when urgent, else "good".
  QString chipTone() const;

  static PairingCountdown at(const varnet::activation::v1::PendingPairing& pairing, const QDateTime& now);
};
