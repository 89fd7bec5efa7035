#pragma once

#include <QDateTime>
#include <QRandomGenerator>

struct FakeWorld;

// The demo's starting point: two operators with forty devices each, whose histories are in the
// journal, the package catalogue, pairings on screen, proposals in every state, past
// reconciliation runs, credentials and the release line. The same seed gives the same world.
class FakeSeed final {
 public:
  static void fill(FakeWorld& world, const QDateTime& now, QRandomGenerator& random);

  // Only who can sign in and what can be sold: the operators and their approval policy, the
  // users and the package catalogue. A test's own small world starts from here.
  static void fillDirectory(FakeWorld& world);
  // Everything fill adds to the directory: the devices and their histories, proposals, pairings
  // and the owner's side. fillDirectory then fillHistory is fill.
  static void fillHistory(FakeWorld& world, const QDateTime& now, QRandomGenerator& random);
};
