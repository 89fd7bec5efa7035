/*
 * Turns one fixed table of device lives into an operator's devices, with their journal rows,
 * gateway view and pairing codes. A first pass draws each row's id, account, label and pairing
 * time, so that rows can refer to one another in either direction. A second pass tells the rows in
 * table order: activation, package change, ending, then push state, last sighting and gateway
 * copy. These last three steps read the version, status and time of last change that the earlier
 * ones left, so their order matters. The random draws come from one shared generator, so adding,
 * dropping or moving a draw changes whatever is drawn after it.
 */
#include "fake/fake_seed_devices.h"

#include <algorithm>
#include <optional>

#include "fake/fake_seed_builder.h"
#include "fake/fake_store.h"
#include "fake/fake_world.h"

namespace pb = varnet::activation::v1;

namespace {

// Each value stands for a range of ages that pairedAt draws from. The two shortest also give the
// device a completed code in the pairing list, through pairedJustNow.
enum class Paired {
  LongAgo,
  // Long enough ago to have gone quiet for months since.
  YearAgo,
  MinutesAgo,
  WithinTheHour,
  // The day of the one upgrade in the table, a few days ago.
  ForTheUpgrade,
  // Long before that upgrade.
  BeforeTheUpgrade,
};

// Suspended and SuspendedToday leave the same status and differ in when it happened: at a moment
// from the story's clock, or within the last hour.
enum class Ending { Active, Suspended, SuspendedToday, Dormant, Removed, Revoked };

// Besides the push record itself, this decides what enforce puts on the gateway: the latest record
// for Synced, the one before the last change for Pending and Failed, nothing for NeverPushed.
enum class Push { Synced, Pending, Failed, NeverPushed };

// One row of the table. The name is the key under which records, pairing times and device ids are
// kept, so it must be unique and not empty. Rows use designated initialisers, which must follow
// the order of the fields here.
struct Story {
  const char* name;
  pb::LatencyClass latency = pb::LATENCY_CLASS_LOCAL;
  Paired paired = Paired::LongAgo;
  // False: the subscriber account of the story above.
  bool ownAccount = true;
  // Activated by the approver rather than the agent.
  bool byApprover = false;
  // Moved to a bigger base package (or given Sports) some time after pairing.
  bool packageChanged = false;
  Ending ending = Ending::Active;
  // Read when the ending is Revoked. It also chooses the form of the reference: a police report
  // for a stolen device, a ticket number otherwise.
  pb::RevokeReason revokeReason = pb::REVOKE_REASON_UNSPECIFIED;
  // Why it was suspended.
  const char* why = "";
  Push push = Push::Synced;
  // Active, but not seen for days.
  bool quiet = false;
  // The story of the device this one replaced: it took over that device's account and package
  // set, and that device was revoked the same day. The replaced story comes first in the table.
  const char* replaces = "";
};

constexpr pb::LatencyClass kLocal = pb::LATENCY_CLASS_LOCAL;
constexpr pb::LatencyClass kRegional = pb::LATENCY_CLASS_REGIONAL;
constexpr pb::LatencyClass kDistant = pb::LATENCY_CLASS_DISTANT;
constexpr pb::LatencyClass kUnmeasured = pb::LATENCY_CLASS_UNSPECIFIED;

// Row order carries meaning. A row without its own account shares the one drawn for the row before
// it, so the first row must have its own, and a replaced row must stand before the row that
// replaces it.
const Story kStories[] = {
    {.name = "just-paired", .paired = Paired::MinutesAgo, .byApprover = true},
    {.name = "paired-this-hour", .paired = Paired::WithinTheHour, .ownAccount = false},
    {.name = "steady-1"},
    {.name = "push-pending",
     .latency = kRegional,
     .byApprover = true,
     .packageChanged = true,
     .push = Push::Pending},
    {.name = "steady-2", .latency = kRegional},
    {.name = "replaced-by-upgrade",
     .latency = kRegional,
     .paired = Paired::BeforeTheUpgrade,
     .byApprover = true,
     .ending = Ending::Revoked,
     .revokeReason = pb::REVOKE_REASON_UPGRADE},
    {.name = "upgrade",
     .latency = kDistant,
     .paired = Paired::ForTheUpgrade,
     .replaces = "replaced-by-upgrade"},
    {.name = "unmeasured-1", .latency = kUnmeasured, .byApprover = true, .packageChanged = true},
    {.name = "steady-3"},
    {.name = "steady-4"},
    {.name = "second-box-1", .ownAccount = false, .byApprover = true, .packageChanged = true},
    {.name = "quiet-1", .latency = kRegional, .quiet = true},
    {.name = "steady-5", .latency = kRegional},
    {.name = "push-pending-distant",
     .latency = kDistant,
     .byApprover = true,
     .packageChanged = true,
     .push = Push::Pending},
    {.name = "unmeasured-2", .latency = kUnmeasured, .ownAccount = false},
    {.name = "drift-repaired"},
    {.name = "steady-6", .byApprover = true, .packageChanged = true},
    {.name = "steady-7"},
    {.name = "push-failed", .latency = kRegional, .ownAccount = false, .push = Push::Failed},
    {.name = "steady-8", .latency = kRegional, .byApprover = true, .packageChanged = true},
    {.name = "distant-1", .latency = kDistant},
    {.name = "unmeasured-3", .latency = kUnmeasured},
    {.name = "quiet-2", .ownAccount = false, .byApprover = true, .packageChanged = true, .quiet = true},
    {.name = "steady-9"},
    {.name = "steady-10"},
    // Reported stolen this morning; its replacement waits for the approver in demo-a.
    {.name = "reported-stolen", .latency = kRegional, .byApprover = true, .packageChanged = true},
    {.name = "second-box-2", .latency = kRegional, .ownAccount = false},
    {.name = "distant-2", .latency = kDistant},
    {.name = "unmeasured-4", .latency = kUnmeasured, .byApprover = true, .packageChanged = true},
    {.name = "suspended-overdue", .ending = Ending::Suspended, .why = "payment overdue (dunning step 2)"},
    {.name = "suspended-today",
     .ownAccount = false,
     .ending = Ending::SuspendedToday,
     .why = "customer request: away until spring",
     .push = Push::Pending},
    {.name = "suspended-chargeback",
     .byApprover = true,
     .packageChanged = true,
     .ending = Ending::Suspended,
     .why = "chargeback on last invoice"},
    {.name = "suspended-moving",
     .latency = kRegional,
     .ending = Ending::Suspended,
     .why = "customer request: moving house"},
    {.name = "dormant", .latency = kRegional, .paired = Paired::YearAgo, .ending = Ending::Dormant},
    {.name = "dormant-push-failed",
     .latency = kDistant,
     .paired = Paired::YearAgo,
     .ownAccount = false,
     .byApprover = true,
     .packageChanged = true,
     .ending = Ending::Dormant,
     .push = Push::Failed},
    {.name = "dormant-never-pushed",
     .latency = kUnmeasured,
     .paired = Paired::YearAgo,
     .ending = Ending::Dormant,
     .push = Push::NeverPushed},
    {.name = "removed-1", .ending = Ending::Removed},
    {.name = "removed-2", .byApprover = true, .ending = Ending::Removed},
    {.name = "revoked-lost",
     .ownAccount = false,
     .ending = Ending::Revoked,
     .revokeReason = pb::REVOKE_REASON_LOST},
    {.name = "revoked-stolen",
     .latency = kRegional,
     .ending = Ending::Revoked,
     .revokeReason = pb::REVOKE_REASON_STOLEN},
};

const QStringList kRooms = {
    QStringLiteral("Living room"), QStringLiteral("Kitchen"),     QStringLiteral("Bedroom"),
    QStringLiteral("Kids' room"),  QStringLiteral("Office"),      QStringLiteral("Guest room"),
    QStringLiteral("Basement"),    QStringLiteral("Loft"),        QStringLiteral("Study"),
    QStringLiteral("Den"),         QStringLiteral("Garden room"), QStringLiteral("Master bedroom"),
};
const QStringList kModels = {
    QStringLiteral("Shield"),      QStringLiteral("TV"),      QStringLiteral("Android TV"),
    QStringLiteral("Chromecast"),  QStringLiteral("Fire TV"), QStringLiteral("Apple TV"),
    QStringLiteral("set-top box"), QStringLiteral("OLED"),
};
// The family package is listed twice, so an even draw over the four entries picks it half the time
// and each of the others a quarter.
const QStringList kBases = {QStringLiteral("base.essential"), QStringLiteral("base.family"),
                            QStringLiteral("base.family"), QStringLiteral("base.premium")};
// Not in alphabetical order. activate draws for each entry in turn and sorts what it picked.
const QStringList kAddons = {QStringLiteral("addon.sports"), QStringLiteral("addon.cinema"),
                             QStringLiteral("addon.kids"),   QStringLiteral("addon.international"),
                             QStringLiteral("addon.uhd"),    QStringLiteral("addon.cloud-dvr")};

const QString kAgent = QStringLiteral("anvik");
const QString kApprover = QStringLiteral("borel");

// Marks the stories whose completed pairing code is still listed, and whose device was seen in the
// last few minutes.
bool pairedJustNow(const Story& story) {
  return story.paired == Paired::MinutesAgo || story.paired == Paired::WithinTheHour;
}

// The story that replaced this one, if any.
const Story* replacementOf(const Story& story) {
  // Rows that replace nothing hold an empty name here, which matches no story because each one is
  // named.
  for (const Story& other : kStories)
    if (QLatin1String(other.replaces) == QLatin1String(story.name)) return &other;
  return nullptr;
}

// When a story's device was paired.
QDateTime pairedAt(FakeSeedBuilder& b, Paired when, const QDateTime& upgradeAt) {
  const QDateTime now = b.now();
  switch (when) {
    case Paired::LongAgo:
      // The extra seconds stop just short of a full day, so 20 to 420 days gives an age from 20 to
      // just under 421 days, at a varied time of day.
      return now.addDays(-b.between(20, 420)).addSecs(-b.between(0, 86399));
    case Paired::YearAgo:
      // At least 300 days leaves room before dormancy sets in 35 to 80 days ago. A package change
      // comes at most about 91 days after pairing, so even then it is some 209 days old and stays
      // ahead of the dormancy.
      return now.addDays(-b.between(300, 420)).addSecs(-b.between(0, 86399));
    case Paired::MinutesAgo:
      return now.addSecs(-b.between(9, 14) * 60);
    case Paired::WithinTheHour:
      // With up to 4 more minutes for the code's start, the oldest such pairing began 54 minutes
      // ago, still within the hour.
      return now.addSecs(-b.between(35, 50) * 60);
    case Paired::ForTheUpgrade:
      // Exactly the moment at which revoke ends the replaced device, so both halves of the upgrade
      // share one time.
      return upgradeAt;
    case Paired::BeforeTheUpgrade:
      return upgradeAt.addDays(-b.between(300, 500));
  }
  return now;
}

// Every story's record as paired, by story name, so that each story can name the others' devices.
struct PairedRecords {
  QHash<QString, pb::Device> devices;
  QHash<QString, QDateTime> paired;
};

// Runs over the whole table before any story is told. The replaced device is told first yet has to
// name its successor's id, which therefore must exist by then.
PairedRecords pairRecords(FakeSeedBuilder& b, const QString& operatorId, const QString& accountPrefix,
                          const QDateTime& upgradeAt) {
  PairedRecords records;
  // Declared outside the loop so that the number survives into the next row, which may share it.
  QString account;
  for (const Story& story : kStories) {
    if (story.ownAccount) account = accountPrefix + QString::number(b.between(100000, 999999));
    pb::Device d;
    d.set_id(b.id("dev_").toStdString());
    d.set_operator_id(operatorId.toStdString());
    d.set_account_id(account.toStdString());
    d.set_label((kRooms.at(b.between(0, int(kRooms.size()) - 1)) + QLatin1Char(' ') +
                 kModels.at(b.between(0, int(kModels.size()) - 1)))
                    .toStdString());
    d.set_latency_class(story.latency);
    // The copy kept here is the working record: seedOperator changes it in place as the story is
    // told.
    records.devices.insert(QLatin1String(story.name), d);
    records.paired.insert(QLatin1String(story.name), pairedAt(b, story.paired, upgradeAt));
  }
  return records;
}

// The activation (or the replacement that stands for it), with its package set.
void activate(FakeSeedBuilder& b, const Story& story, pb::Device& d, const QDateTime& at,
              const std::optional<pb::Device>& replaced) {
  // The package set is drawn for a replacement too, although the replacement then takes the old
  // device's set instead.
  const QString base = kBases.at(b.between(0, int(kBases.size()) - 1));
  QStringList chosen;
  for (const QString& a : kAddons)
    if (b.chance(22)) chosen.append(a);
  std::sort(chosen.begin(), chosen.end());
  // Overwrites the account drawn in pairRecords. It is set ahead of the change, so the record the
  // change starts from already has it.
  if (replaced) d.set_account_id(replaced->account_id());
  b.change(d, at, story.byApprover ? kApprover : kAgent,
           replaced ? QStringLiteral("device.replace") : QStringLiteral("device.activate"),
           replaced ? QStringLiteral("upgrade to the new model")
                    : QStringLiteral("order ORD-%1").arg(b.between(40000, 99999)),
           [&](pb::Device& x) {
             if (replaced) {
               x.set_base_package(replaced->base_package());
               *x.mutable_addons() = replaced->addons();
               // This is the new device's half of the link. The old one's half, replaced_by, was
               // set when revoke told its story.
               x.set_replaces(replaced->id());
             } else {
               x.set_base_package(base.toStdString());
               for (const QString& a : chosen) x.add_addons(a.toStdString());
             }
             x.set_status(pb::DEVICE_STATUS_ACTIVE);
             *x.mutable_paired_at() = FakeStore::ts(at);
           });
}

// The days after pairing, told forward: each later() is some days past the one before, and never
// past the last hour.
class StoryClock final {
 public:
  StoryClock(FakeSeedBuilder& b, const QDateTime& start) : m_b(b), m_cursor(start) {}
  QDateTime later(int minDays, int maxDays) {
    // The time left until an hour before now, kept to at least one second so that the halving
    // below never works on a negative number.
    const qint64 span = std::max<qint64>(1, m_cursor.secsTo(m_b.now()) - 3600);
    // A step takes at most half of what is left, which leaves room for later steps. For a device
    // paired 20 days ago the span is 1,724,400 seconds, so a draw of 60 days is cut to 862,200
    // seconds, just under 10 days.
    const qint64 step =
        std::min<qint64>(span / 2, qint64(m_b.between(minDays, maxDays)) * 86400 + m_b.between(0, 50000));
    // At least a minute passes, so two moments from the same clock are never equal and their
    // journal rows keep their order.
    m_cursor = m_cursor.addSecs(std::max<qint64>(step, 60));
    return m_cursor;
  }

 private:
  FakeSeedBuilder& m_b;
  QDateTime m_cursor;
};

void changePackage(FakeSeedBuilder& b, pb::Device& d, StoryClock& clock) {
  // Settled before the change, since the reason and the edit must agree and the edit alters the
  // very field tested here. A premium device has no bigger base to move to and takes the Sports
  // branch.
  const bool upgrade = d.base_package() != "base.premium";
  b.change(
      d, clock.later(5, 90), kAgent, QStringLiteral("device.set_package"),
      upgrade ? QStringLiteral("customer upgraded by phone") : QStringLiteral("added Sports for the season"),
      [&](pb::Device& x) {
        if (upgrade) {
          // One step up at a time: essential becomes family, family becomes premium.
          x.set_base_package(x.base_package() == "base.essential" ? "base.family" : "base.premium");
        } else if (!std::count(x.addons().begin(), x.addons().end(), std::string("addon.sports"))) {
          // Added when absent, so the list never holds it twice, then sorted again to keep the
          // order activate gave it.
          x.add_addons("addon.sports");
          std::sort(x.mutable_addons()->begin(), x.mutable_addons()->end());
        }
      });
}

// Removal is a proposal; the approval is what removes.
void remove(FakeSeedBuilder& b, const QString& operatorId, pb::Device& d, StoryClock& clock) {
  const QString deviceId = QString::fromStdString(d.id());
  // The rows that end this way were paired at least 20 days ago and had no earlier step. The clock
  // therefore leaves about 10 days or more before now, and the approval below cannot fall in the
  // future.
  const QDateTime proposedAt = clock.later(10, 60);
  pb::Proposal p = b.proposal(
      operatorId, QStringLiteral("device.remove"), deviceId,
      QStringLiteral("Remove %1 (%2)").arg(deviceId, QString::fromStdString(d.label())), kAgent, proposedAt);
  // Between 10 minutes and about five and a half hours later, well inside the 24 hours a proposal
  // stays open.
  const QDateTime decidedAt = proposedAt.addSecs(b.between(600, 20000));
  b.decide(p, true, kApprover, QStringLiteral("box returned to the warehouse"), decidedAt);
  b.change(d, decidedAt, kApprover, QStringLiteral("device.remove"),
           QStringLiteral("approved proposal %1").arg(QString::fromStdString(p.id())),
           [](pb::Device& x) { x.set_status(pb::DEVICE_STATUS_REMOVED); });
  *p.mutable_result() = d;
  // Appended last, so that the stored copy holds the decision and the removed device as its
  // result.
  b.world().proposals.append(p);
}

void revoke(FakeSeedBuilder& b, const Story& story, pb::Device& d, StoryClock& clock,
            const QDateTime& upgradeAt, const QHash<QString, pb::Device>& devices) {
  const Story* replacement = replacementOf(story);
  // A replaced device ends when its successor is paired, and its clock is not moved. Otherwise the
  // revocation comes some days after the story's last event.
  const QDateTime revokedAt = replacement ? upgradeAt : clock.later(10, 120);
  // Drawn once, ahead of the change, so that the journal's reason and the device record quote the
  // same reference.
  const QString reference = story.revokeReason == pb::REVOKE_REASON_STOLEN
                                ? QStringLiteral("police report %1/%2").arg(b.between(100, 999)).arg(2026)
                                : QStringLiteral("TCK-%1").arg(b.between(10000, 99999));
  b.change(d, revokedAt, kAgent, QStringLiteral("device.revoke"),
           QStringLiteral("%1 · %2").arg(QString::fromStdString(pb::RevokeReason_Name(story.revokeReason)),
                                         reference),
           [&](pb::Device& x) {
             x.set_status(pb::DEVICE_STATUS_REVOKED);
             x.set_revoke_reason(story.revokeReason);
             x.set_revoke_reference(reference.toStdString());
             // The successor's story has not been told yet, but its id was fixed in the first pass
             // and does not change.
             if (replacement) x.set_replaced_by(devices.value(QLatin1String(replacement->name)).id());
           });
}

// How the story ended: still active, suspended, gone dormant, removed or revoked.
void end(FakeSeedBuilder& b, const QString& operatorId, const Story& story, pb::Device& d, StoryClock& clock,
         const QDateTime& upgradeAt, const QHash<QString, pb::Device>& devices) {
  const QDateTime now = b.now();
  switch (story.ending) {
    case Ending::Active:
      break;
    case Ending::Suspended:
    case Ending::SuspendedToday:
      // Today's suspension is counted back from now, 20 to 50 minutes, because the clock stops at
      // half the remaining time and would not come that close. The clock moves on only in the
      // other case.
      b.change(
          d,
          story.ending == Ending::SuspendedToday ? now.addSecs(-b.between(20, 50) * 60) : clock.later(2, 30),
          kAgent, QStringLiteral("device.suspend"), QLatin1String(story.why),
          [](pb::Device& x) { x.set_status(pb::DEVICE_STATUS_SUSPENDED); });
      break;
    case Ending::Dormant:
      // Counted back from now, not taken from the clock. The rows that end this way were paired at
      // least 300 days ago, so the date falls after their earlier changes.
      b.change(d, now.addDays(-b.between(35, 80)), QStringLiteral("system"),
               QStringLiteral("device.mark_dormant"), QStringLiteral("not seen for 30 days"),
               [](pb::Device& x) { x.set_status(pb::DEVICE_STATUS_DORMANT); });
      break;
    case Ending::Removed:
      remove(b, operatorId, d, clock);
      break;
    case Ending::Revoked:
      revoke(b, story, d, clock, upgradeAt, devices);
      break;
  }
}

// The last push, after the last change.
void lastPush(FakeSeedBuilder& b, const Story& story, pb::Device& d, const QDateTime& at,
              const QDateTime& lastChange) {
  // Asking for the mutable field creates it when absent, which is why the never-pushed case has to
  // clear it again: enforce tells the two apart by its presence.
  pb::Push* push = d.mutable_push();
  switch (story.push) {
    case Push::NeverPushed:
      d.clear_push();
      break;
    case Push::Pending:
      push->set_state(pb::PUSH_STATE_PENDING);
      // One attempt for each version plus one to three retries, so a device at version 2 shows 3
      // to 5.
      push->set_attempts(int(d.version()) + b.between(1, 3));
      push->set_last_error("gateway answered 503 Service Unavailable");
      // The last success was the push of the activation, two seconds after pairing. A device still
      // at its first version has no earlier success to show.
      if (d.version() > 1) *push->mutable_last_pushed_at() = FakeStore::ts(at.addSecs(2));
      break;
    case Push::Failed:
      push->set_state(pb::PUSH_STATE_FAILED);
      push->set_attempts(int(d.version()) + 5);
      push->set_last_error("gateway rejected entitlement: licence group \"uhd\" is exhausted");
      *push->mutable_last_pushed_at() = FakeStore::ts(at.addSecs(2));
      break;
    case Push::Synced:
      push->set_state(pb::PUSH_STATE_SYNCED);
      // One attempt per version, each accepted at once, the latest 1 to 3 seconds after the last
      // change.
      push->set_attempts(int(d.version()));
      *push->mutable_last_pushed_at() = FakeStore::ts(lastChange.addSecs(b.between(1, 3)));
      break;
  }
}

// When the device was last seen, by how its story left it.
void lastSeen(FakeSeedBuilder& b, const Story& story, pb::Device& d, const QDateTime& at,
              const QDateTime& lastChange) {
  const QDateTime now = b.now();
  // Whatever is chosen below is raised to at least a minute after pairing, so a short life never
  // yields a device seen before it existed.
  QDateTime seen;
  switch (d.status()) {
    case pb::DEVICE_STATUS_ACTIVE:
      // A device paired minutes ago was seen 30 to 200 seconds ago, which is after its pairing.
      // Others get anything from a minute to six hours.
      seen = pairedJustNow(story) ? now.addSecs(-b.between(30, 200)) : now.addSecs(-b.between(60, 6 * 3600));
      // Replaces the value just drawn, moving the sighting back to 3 to 12 days ago while the
      // status stays active.
      if (story.quiet) seen = now.addDays(-b.between(3, 12));
      break;
    case pb::DEVICE_STATUS_SUSPENDED:
      seen = lastChange.addSecs(-b.between(600, 40000));
      break;
    default:
      // Dormant, removed and revoked devices were last seen 1 to 30 days before the change that
      // ended them.
      seen = lastChange.addDays(-b.between(1, 30));
      break;
  }
  *d.mutable_last_seen() = FakeStore::ts(std::max(seen, at.addSecs(60)));
}

// What the gateway enforces: the latest record once synced, the one before while not.
void enforce(FakeSeedBuilder& b, const QString& operatorId, const pb::Device& d) {
  // A device that was never pushed has no entry on the gateway at all.
  if (!d.has_push()) return;
  const QString deviceId = QString::fromStdString(d.id());
  // A change the gateway has not accepted must not show there. The device suspended today has its
  // push pending, so the gateway still holds it as active.
  const pb::Device enforced = d.push().state() == pb::PUSH_STATE_SYNCED ? d : b.beforeLast(deviceId);
  // An empty id means the builder kept no earlier record and returned a default one, so there is
  // nothing to enforce.
  if (enforced.id().empty()) return;
  GwDevice gw{.basePackage = QString::fromStdString(enforced.base_package()),
              .addons = {},
              .status = enforced.status()};
  for (const auto& a : enforced.addons()) gw.addons.append(QString::fromStdString(a));
  b.world().gateways[operatorId].insert(deviceId, gw);
}

// An open code with the store's ten-minute lifetime. The caller marks it completed where a device
// came of it.
FakePairing pairing(FakeSeedBuilder& b, const QDateTime& started) {
  FakePairing made;
  made.pairing.set_code(QString::number(b.between(100000, 999999)).toStdString());
  *made.pairing.mutable_started() = FakeStore::ts(started);
  *made.pairing.mutable_expires() = FakeStore::ts(started.addSecs(FakeStore::kPairingLifetimeSeconds));
  return made;
}

// Pairings, oldest first: the codes of the devices paired within the hour, then three on screen.
void seedPairings(FakeSeedBuilder& b, const QString& operatorId, const PairedRecords& records) {
  QList<FakePairing>& pairings = b.world().pairings[operatorId];
  QList<const Story*> fresh;
  for (const Story& story : kStories)
    if (pairedJustNow(story)) fresh.append(&story);
  // The table lists the most recent pairing first, while the list has to run from oldest to
  // newest.
  std::sort(fresh.begin(), fresh.end(), [&](const Story* x, const Story* y) {
    return records.paired.value(QLatin1String(x->name)) < records.paired.value(QLatin1String(y->name));
  });
  for (const Story* story : fresh) {
    // The code appeared 1 to 4 minutes before the device was paired, so it was used within its
    // lifetime.
    const QDateTime started = records.paired.value(QLatin1String(story->name)).addSecs(-b.between(60, 240));
    FakePairing done = pairing(b, started);
    done.pairing.set_completed_device_id(records.devices.value(QLatin1String(story->name)).id());
    pairings.append(done);
  }
  // A braced list is evaluated left to right, so the codes come out oldest first. The oldest is at
  // most 500 seconds old, which leaves it at least 100 of its 600 seconds.
  for (int ageSeconds : {b.between(420, 500), b.between(200, 300), b.between(20, 60)})
    pairings.append(pairing(b, b.now().addSecs(-ageSeconds)));
}

}  // namespace

// Gives an empty string for an unknown operator or story, and adds no entry to the maps in
// looking.
QString FakeSeedDevices::deviceOf(const QString& operatorId, const QString& story) const {
  return m_devices.value(operatorId).value(story);
}

void FakeSeedDevices::seedOperator(const QString& operatorId, const QString& accountPrefix) {
  FakeSeedBuilder& b = m_builder;
  FakeWorld& world = b.world();
  // Drawn once per operator and handed to both passes, because the pairing of the new device and
  // the revocation of the old one have to agree on it.
  const QDateTime upgradeAt = b.now().addDays(-b.between(3, 9)).addSecs(-b.between(0, 40000));

  PairedRecords records = pairRecords(b, operatorId, accountPrefix, upgradeAt);
  for (const Story& story : kStories) {
    const QString name = QLatin1String(story.name);
    // A reference into the hash, changed in place. It stays valid because the steps below only
    // look records up and insert none.
    pb::Device& d = records.devices[name];
    const QString deviceId = QString::fromStdString(d.id());
    const QDateTime at = records.paired.value(name);
    // The replaced story was told already: its record is final.
    const std::optional<pb::Device> replaced =
        *story.replaces ? std::optional(world.devices.value(QString::fromStdString(
                              records.devices.value(QLatin1String(story.replaces)).id())))
                        : std::nullopt;
    activate(b, story, d, at, replaced);
    // Starts at the pairing and is shared by the package change and the ending, so the ending
    // cannot come before the change.
    StoryClock clock(b, at);
    if (story.packageChanged) changePackage(b, d, clock);
    end(b, operatorId, story, d, clock, upgradeAt, records.devices);
    // Read after the ending, since each change moves it. With no later change it is the activation
    // itself.
    const QDateTime lastChange = b.lastChange(deviceId);
    lastPush(b, story, d, at, lastChange);
    lastSeen(b, story, d, at, lastChange);
    enforce(b, operatorId, d);
    // Stored once the story is complete. A later row that replaces this device reads its final
    // package set and account from here.
    world.devices.insert(deviceId, d);
    m_devices[operatorId].insert(name, deviceId);
    // A hash has no order of its own, so the table's order is kept apart for devicesOf.
    m_order[operatorId].append(deviceId);
  }
  seedPairings(b, operatorId, records);
}
