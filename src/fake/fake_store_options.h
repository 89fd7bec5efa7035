#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QDateTime>

#include "fake/fake_world.h"

// How a demo store runs. The defaults are the product's; tests pass their own clock and drive
// the store's tick() themselves.
struct FakeStoreOptions {
  using Clock = std::function<QDateTime()>;

  // Empty: the wall clock.
  Clock clock;
  // Timers call tick() by themselves (push syncs when due, expiries, new pairing codes).
  bool autoTick = true;
  // Televisions show new codes and devices report in now and then.
  bool simulateActivity = true;
  // Delay between a write and its push reaching the gateway.
  std::chrono::milliseconds syncDelay{1000};
  // The demo data and the identifiers drawn later follow from it.
  quint32 seed = 20261216;
  // Empty: the demo's own seeded world. A test that needs exact data brings its own small one.
  std::optional<FakeWorld> world{};
  // Build only the directory (operators, users, packages) now and the rest of the seeded world
  // at the first ensureHistory() or tick(), so a program can paint before paying for it.
  bool historyLater = false;
};
