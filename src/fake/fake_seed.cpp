#include "fake/fake_seed.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QStringList>

#include "fake/fake_store.h"
#include "fake/fake_world.h"

namespace {

namespace pb = varnet::activation::v1;

const char kIdAlphabet[] = "0123456789abcdefghjkmnpqrstvwxyz";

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

const QString kGhostId = QStringLiteral("dev_gh0st7x2qp");

struct SeedRow {
  QDateTime at;
  pb::JournalEntry row;
};

// One device's life as the seed tells it: the record as it ends up, the gateway's copy and the
// journal rows that led there.
class Builder {
 public:
  Builder(FakeWorld& world, const QDateTime& now, QRandomGenerator& random)
      : m_world(world), m_now(now), m_random(random) {}

  void run();

 private:
  QString id(const char* prefix) {
    QString out = QLatin1String(prefix);
    for (int i = 0; i < 10; ++i) out += QLatin1Char(kIdAlphabet[m_random.bounded(32)]);
    return out;
  }
  QString requestId() { return id("req_"); }
  int between(int low, int high) { return low + int(m_random.bounded(high - low + 1)); }
  QString addressOf(const QString& user) const {
    for (const FakeUser& u : m_world.users)
      if (u.name == user) return u.address;
    return QStringLiteral("10.0.0.5");
  }

  void addRow(const QDateTime& at, const QString& operatorId, const QString& actor, const QString& action,
              const QString& subjectType, const QString& subjectId, const std::string& before,
              const std::string& after, const QString& reason) {
    pb::JournalEntry row;
    row.set_operator_id(operatorId.toStdString());
    row.set_actor(actor.toStdString());
    row.set_action(action.toStdString());
    row.set_subject_type(subjectType.toStdString());
    row.set_subject_id(subjectId.toStdString());
    row.set_before_json(before);
    row.set_after_json(after);
    row.set_reason(reason.toStdString());
    row.set_request_id(requestId().toStdString());
    row.set_remote_addr(
        (actor == QLatin1String("system") ? QStringLiteral("127.0.0.1") : addressOf(actor)).toStdString());
    *row.mutable_at() = FakeStore::ts(at);
    m_rows.append(SeedRow{.at = at, .row = std::move(row)});
  }

  // A device change: version up, journal row, push follows at once unless told otherwise.
  void change(pb::Device& device, const QDateTime& at, const QString& actor, const QString& action,
              const QString& reason, const std::function<void(pb::Device&)>& apply) {
    const pb::Device before = device;
    apply(device);
    device.set_version(device.version() + 1);
    addRow(at, QString::fromStdString(device.operator_id()), actor, action, QStringLiteral("device"),
           QString::fromStdString(device.id()),
           before.id().empty() ? std::string() : FakeStore::deviceJson(before), FakeStore::deviceJson(device),
           reason);
    m_lastChange[QString::fromStdString(device.id())] = at;
    m_beforeLast[QString::fromStdString(device.id())] = before;
  }

  pb::Proposal proposal(const QString& operatorId, const QString& action, const QString& subject,
                        const QString& summary, const QString& proposer, const QDateTime& at) {
    pb::Proposal p;
    p.set_id(id("prp_").toStdString());
    p.set_operator_id(operatorId.toStdString());
    p.set_action(action.toStdString());
    p.set_subject(subject.toStdString());
    p.set_summary(summary.toStdString());
    p.set_proposer(proposer.toStdString());
    p.set_state(pb::PROPOSAL_STATE_PROPOSED);
    *p.mutable_proposed_at() = FakeStore::ts(at);
    *p.mutable_expires_at() = FakeStore::ts(at.addSecs(FakeStore::kProposalLifetimeSeconds));
    addRow(at, operatorId, proposer, QStringLiteral("proposal.create"), QStringLiteral("proposal"),
           QString::fromStdString(p.id()), {}, {}, summary);
    return p;
  }

  void decideProposal(pb::Proposal& p, bool approve, const QString& decider, const QString& reason,
                      const QDateTime& at) {
    p.set_state(approve ? pb::PROPOSAL_STATE_APPROVED : pb::PROPOSAL_STATE_REJECTED);
    p.set_decider(decider.toStdString());
    p.set_decision_reason(reason.toStdString());
    *p.mutable_decided_at() = FakeStore::ts(at);
    addRow(at, QString::fromStdString(p.operator_id()), decider,
           approve ? QStringLiteral("proposal.approve") : QStringLiteral("proposal.reject"),
           QStringLiteral("proposal"), QString::fromStdString(p.id()), {}, {}, reason);
  }

  void expireProposal(pb::Proposal& p) {
    const QDateTime at = FakeStore::fromTs(p.expires_at());
    p.set_state(pb::PROPOSAL_STATE_EXPIRED);
    addRow(at, QString::fromStdString(p.operator_id()), QStringLiteral("system"),
           QStringLiteral("proposal.expire"), QStringLiteral("proposal"), QString::fromStdString(p.id()), {},
           {}, QStringLiteral("not decided within 24 hours"));
  }

  void seedDirectory();
  void seedCatalogue();
  void seedOperator(const QString& operatorId, const QString& accountPrefix);
  void seedProposals();
  void seedOwnerSide();
  void finishJournal();

  FakeWorld& m_world;
  QDateTime m_now;
  QRandomGenerator& m_random;
  QList<SeedRow> m_rows;
  QHash<QString, QDateTime> m_lastChange;
  QHash<QString, pb::Device> m_beforeLast;
  // operator id -> its devices in seed order
  QHash<QString, QStringList> m_order;
  QString m_driftId;
};

void Builder::seedDirectory() {
  auto addOperator = [this](const char* id, const char* name, const char* gateway, int groups) {
    pb::Operator op;
    op.set_id(id);
    op.set_name(name);
    op.set_gateway_address(gateway);
    m_world.operators.append(op);
    m_world.relayLicensedGroups.insert(QLatin1String(id), groups);
  };
  addOperator("demo-a", "Aurora Cable", "10.41.0.12:8443", 12);
  addOperator("demo-b", "Borealis Fibre", "10.42.0.12:8443", 8);
  m_world.approverRequired.insert(QStringLiteral("demo-a"));
  m_world.users = {
      FakeUser{.name = QStringLiteral("anvik"),
               .role = QStringLiteral("agent"),
               .address = QStringLiteral("10.8.3.21")},
      FakeUser{.name = QStringLiteral("borel"),
               .role = QStringLiteral("approver"),
               .address = QStringLiteral("10.8.3.44")},
      FakeUser{.name = QStringLiteral("cadmo"),
               .role = QStringLiteral("auditor"),
               .address = QStringLiteral("172.16.9.5")},
      FakeUser{.name = QStringLiteral("dessa"),
               .role = QStringLiteral("witness"),
               .address = QStringLiteral("172.16.9.6")},
  };
}

void Builder::seedCatalogue() {
  struct Entry {
    const char* id;
    const char* label;
    const char* kind;
    QStringList bundles;
    int position;
  };
  // Listed out of display order on purpose: clients sort by position.
  const QList<Entry> entries = {
      {"addon.sports", "Sports", "addon", {"sports-live", "sports-replay"}, 40},
      {"base.essential", "Essential", "base", {"news", "general-entertainment", "local"}, 10},
      {"base.family",
       "Family",
       "base",
       {"news", "general-entertainment", "local", "kids", "documentaries"},
       20},
      {"base.premium",
       "Premium",
       "base",
       {"news", "general-entertainment", "local", "kids", "documentaries", "movies", "series-premiere"},
       30},
      {"addon.cinema", "Cinema", "addon", {"movies-first-run", "movies-classic"}, 50},
      {"addon.kids", "Kids+", "addon", {"kids-plus"}, 60},
      {"addon.international", "International", "addon", {"intl-news", "world-cinema"}, 70},
      {"addon.uhd", "4K UHD", "addon", {"uhd"}, 80},
      {"addon.cloud-dvr", "Cloud DVR", "addon", {"dvr-100h"}, 90},
  };
  for (const Entry& e : entries) {
    pb::Package p;
    p.set_id(e.id);
    p.set_label(e.label);
    p.set_kind(e.kind);
    for (const QString& b : e.bundles) p.add_bundles(b.toStdString());
    p.set_position(e.position);
    m_world.packages.append(p);
  }
}

void Builder::seedOperator(const QString& operatorId, const QString& accountPrefix) {
  const QStringList bases = {QStringLiteral("base.essential"), QStringLiteral("base.family"),
                             QStringLiteral("base.family"), QStringLiteral("base.premium")};
  const QStringList addons = {QStringLiteral("addon.sports"), QStringLiteral("addon.cinema"),
                              QStringLiteral("addon.kids"),   QStringLiteral("addon.international"),
                              QStringLiteral("addon.uhd"),    QStringLiteral("addon.cloud-dvr")};
  const QStringList suspendReasons = {QStringLiteral("payment overdue (dunning step 2)"),
                                      QStringLiteral("customer request: away until spring"),
                                      QStringLiteral("chargeback on last invoice"),
                                      QStringLiteral("customer request: moving house")};
  const QString agent = QStringLiteral("anvik");
  const QString approver = QStringLiteral("borel");
  constexpr int kDevices = 40;

  QStringList accounts;
  QList<pb::Device> devices;
  for (int i = 0; i < kDevices; ++i) {
    if (i % 4 != 1) accounts.append(accountPrefix + QString::number(between(100000, 999999)));
    pb::Device d;
    d.set_id(id("dev_").toStdString());
    d.set_operator_id(operatorId.toStdString());
    d.set_account_id(accounts.constLast().toStdString());
    d.set_label((kRooms.at(between(0, kRooms.size() - 1)) + QLatin1Char(' ') +
                 kModels.at(between(0, kModels.size() - 1)))
                    .toStdString());
    static const pb::LatencyClass kLatency[] = {pb::LATENCY_CLASS_LOCAL,      pb::LATENCY_CLASS_LOCAL,
                                                pb::LATENCY_CLASS_LOCAL,      pb::LATENCY_CLASS_REGIONAL,
                                                pb::LATENCY_CLASS_REGIONAL,   pb::LATENCY_CLASS_DISTANT,
                                                pb::LATENCY_CLASS_UNSPECIFIED};
    d.set_latency_class(kLatency[i % 7]);
    devices.append(d);
  }
  // The newest two were paired within the hour; the fifth replaced the last (an upgrade).
  QList<QDateTime> paired;
  for (int i = 0; i < kDevices; ++i)
    paired.append(m_now.addDays(-between(20, 420)).addSecs(-between(0, 86399)));
  paired[0] = m_now.addSecs(-between(9, 14) * 60);
  paired[1] = m_now.addSecs(-between(35, 50) * 60);
  const QDateTime upgradeAt = m_now.addDays(-between(3, 9)).addSecs(-between(0, 40000));
  paired[39] = upgradeAt.addDays(-between(300, 500));
  paired[5] = upgradeAt;

  for (int i = 0; i < kDevices; ++i) {
    pb::Device& d = devices[i];
    const QString deviceId = QString::fromStdString(d.id());
    const QDateTime at = paired[i];
    const QString base = bases.at(between(0, bases.size() - 1));
    QStringList chosen;
    for (const QString& a : addons)
      if (m_random.bounded(100) < 22) chosen.append(a);
    std::sort(chosen.begin(), chosen.end());
    const bool replacement = i == 5;
    if (i == 39) d.set_account_id(devices[5].account_id());
    change(d, at, i % 3 == 0 ? approver : agent,
           replacement ? QStringLiteral("device.replace") : QStringLiteral("device.activate"),
           replacement ? QStringLiteral("upgrade to the new model")
                       : QStringLiteral("order ORD-%1").arg(between(40000, 99999)),
           [&](pb::Device& x) {
             // The upgraded television took over the package set of the one it replaced.
             const pb::Device* from = i == 39 ? &devices[5] : nullptr;
             x.set_base_package(from ? from->base_package() : base.toStdString());
             if (from)
               *x.mutable_addons() = from->addons();
             else
               for (const QString& a : chosen) x.add_addons(a.toStdString());
             x.set_status(pb::DEVICE_STATUS_ACTIVE);
             *x.mutable_paired_at() = FakeStore::ts(at);
             if (replacement) x.set_replaces(devices[39].id());
           });
    QDateTime cursor = at;
    auto later = [&](int minDays, int maxDays) {
      const qint64 span = std::max<qint64>(1, cursor.secsTo(m_now) - 3600);
      const qint64 step =
          std::min<qint64>(span / 2, qint64(between(minDays, maxDays)) * 86400 + between(0, 50000));
      cursor = cursor.addSecs(std::max<qint64>(step, 60));
      return cursor;
    };
    if (i >= 2 && i % 3 == 0 && i < 35) {
      const bool upgrade = d.base_package() != "base.premium";
      change(d, later(5, 90), agent, QStringLiteral("device.set_package"),
             upgrade ? QStringLiteral("customer upgraded by phone")
                     : QStringLiteral("added Sports for the season"),
             [&](pb::Device& x) {
               if (upgrade) {
                 x.set_base_package(x.base_package() == "base.essential" ? "base.family" : "base.premium");
               } else if (!std::count(x.addons().begin(), x.addons().end(), std::string("addon.sports"))) {
                 x.add_addons("addon.sports");
                 std::sort(x.mutable_addons()->begin(), x.mutable_addons()->end());
               }
             });
    }
    if (i >= 28 && i <= 31) {
      change(d, i == 29 ? m_now.addSecs(-between(20, 50) * 60) : later(2, 30), agent,
             QStringLiteral("device.suspend"), suspendReasons.at(i - 28),
             [](pb::Device& x) { x.set_status(pb::DEVICE_STATUS_SUSPENDED); });
    } else if (i >= 32 && i <= 34) {
      change(d, m_now.addDays(-between(35, 80)), QStringLiteral("system"),
             QStringLiteral("device.mark_dormant"), QStringLiteral("not seen for 30 days"),
             [](pb::Device& x) { x.set_status(pb::DEVICE_STATUS_DORMANT); });
    } else if (i == 35 || i == 36) {
      // Removal is a proposal; the approval is what removes.
      const QDateTime proposedAt = later(10, 60);
      pb::Proposal p =
          proposal(operatorId, QStringLiteral("device.remove"), deviceId,
                   QStringLiteral("Remove %1 (%2)").arg(deviceId, QString::fromStdString(d.label())), agent,
                   proposedAt);
      const QDateTime decidedAt = proposedAt.addSecs(between(600, 20000));
      decideProposal(p, true, approver, QStringLiteral("box returned to the warehouse"), decidedAt);
      change(d, decidedAt, approver, QStringLiteral("device.remove"),
             QStringLiteral("approved proposal %1").arg(QString::fromStdString(p.id())),
             [](pb::Device& x) { x.set_status(pb::DEVICE_STATUS_REMOVED); });
      *p.mutable_result() = d;
      m_world.proposals.append(p);
    } else if (i >= 37) {
      static const pb::RevokeReason kReasons[] = {pb::REVOKE_REASON_LOST, pb::REVOKE_REASON_STOLEN,
                                                  pb::REVOKE_REASON_UPGRADE};
      const pb::RevokeReason reason = kReasons[i - 37];
      const QDateTime revokedAt = i == 39 ? upgradeAt : later(10, 120);
      const QString reference = reason == pb::REVOKE_REASON_STOLEN
                                    ? QStringLiteral("police report %1/%2").arg(between(100, 999)).arg(2026)
                                    : QStringLiteral("TCK-%1").arg(between(10000, 99999));
      change(d, revokedAt, agent, QStringLiteral("device.revoke"),
             QStringLiteral("%1 · %2").arg(QString::fromStdString(pb::RevokeReason_Name(reason)), reference),
             [&](pb::Device& x) {
               x.set_status(pb::DEVICE_STATUS_REVOKED);
               x.set_revoke_reason(reason);
               x.set_revoke_reference(reference.toStdString());
               if (i == 39) x.set_replaced_by(devices[5].id());
             });
    }

    // Push and sightings.
    const QDateTime lastChange = m_lastChange.value(deviceId);
    pb::Push* push = d.mutable_push();
    const bool pending = i == 3 || i == 12 || i == 29;
    const bool failed = i == 17 || i == 33;
    if (i == 34) {
      d.clear_push();
    } else if (pending) {
      push->set_state(pb::PUSH_STATE_PENDING);
      push->set_attempts(int(d.version()) + between(1, 3));
      push->set_last_error("gateway answered 503 Service Unavailable");
      if (d.version() > 1) *push->mutable_last_pushed_at() = FakeStore::ts(at.addSecs(2));
    } else if (failed) {
      push->set_state(pb::PUSH_STATE_FAILED);
      push->set_attempts(int(d.version()) + 5);
      push->set_last_error("gateway rejected entitlement: licence group \"uhd\" is exhausted");
      *push->mutable_last_pushed_at() = FakeStore::ts(at.addSecs(2));
    } else {
      push->set_state(pb::PUSH_STATE_SYNCED);
      push->set_attempts(int(d.version()));
      *push->mutable_last_pushed_at() = FakeStore::ts(lastChange.addSecs(between(1, 3)));
    }
    QDateTime seen;
    switch (d.status()) {
      case pb::DEVICE_STATUS_ACTIVE:
        seen = i < 2 ? m_now.addSecs(-between(30, 200)) : m_now.addSecs(-between(60, 6 * 3600));
        if (i % 11 == 10) seen = m_now.addDays(-between(3, 12));
        break;
      case pb::DEVICE_STATUS_SUSPENDED:
        seen = lastChange.addSecs(-between(600, 40000));
        break;
      default:
        seen = lastChange.addDays(-between(1, 30));
        break;
    }
    *d.mutable_last_seen() = FakeStore::ts(std::max(seen, at.addSecs(60)));

    // What the gateway enforces: the latest record once synced, the one before while not.
    if (d.has_push()) {
      const pb::Device& enforced =
          d.push().state() == pb::PUSH_STATE_SYNCED ? d : m_beforeLast.value(deviceId);
      if (!enforced.id().empty()) {
        GwDevice gw{.basePackage = QString::fromStdString(enforced.base_package()),
                    .addons = {},
                    .status = enforced.status()};
        for (const auto& a : enforced.addons()) gw.addons.append(QString::fromStdString(a));
        m_world.gateways[operatorId].insert(deviceId, gw);
      }
    }
    m_world.devices.insert(deviceId, d);
    m_order[operatorId].append(deviceId);
  }

  // Pairings: three codes on screen now, two completed within the hour.
  QList<FakePairing>& pairings = m_world.pairings[operatorId];
  for (int i : {1, 0}) {
    FakePairing done;
    const QDateTime started = paired[i].addSecs(-between(60, 240));
    done.pairing.set_code(QStringLiteral("%1").arg(between(100000, 999999)).toStdString());
    *done.pairing.mutable_started() = FakeStore::ts(started);
    *done.pairing.mutable_expires() = FakeStore::ts(started.addSecs(FakeStore::kPairingLifetimeSeconds));
    done.pairing.set_completed_device_id(devices[i].id());
    pairings.append(done);
  }
  for (int ageSeconds : {between(420, 500), between(200, 300), between(20, 60)}) {
    FakePairing open;
    const QDateTime started = m_now.addSecs(-ageSeconds);
    open.pairing.set_code(QStringLiteral("%1").arg(between(100000, 999999)).toStdString());
    *open.pairing.mutable_started() = FakeStore::ts(started);
    *open.pairing.mutable_expires() = FakeStore::ts(started.addSecs(FakeStore::kPairingLifetimeSeconds));
    pairings.append(open);
  }
}

void Builder::seedProposals() {
  const QStringList a = m_order.value(QStringLiteral("demo-a"));
  const QStringList b = m_order.value(QStringLiteral("demo-b"));
  const QString agent = QStringLiteral("anvik");
  const QString approver = QStringLiteral("borel");
  auto labelOf = [this](const QString& deviceId) {
    return QString::fromStdString(m_world.devices.value(deviceId).label());
  };
  auto keep = [this](pb::Proposal p, std::optional<FakeProposalAction> action = std::nullopt) {
    if (action) m_world.proposalActions.insert(QString::fromStdString(p.id()), *action);
    m_world.proposals.append(std::move(p));
  };

  // demo-a: an activation waiting for the approver, on the code shown longest.
  {
    // The newest code, so that the approver has most of its ten minutes to decide.
    const FakePairing& shown = m_world.pairings[QStringLiteral("demo-a")].constLast();
    pb::ActivateDeviceRequest request;
    request.set_pairing_code(shown.pairing.code());
    request.set_base_package("base.family");
    request.add_addons("addon.kids");
    request.set_label("Den Chromecast");
    request.set_account_ref("AUR-558210");
    const QString code = QString::fromStdString(shown.pairing.code());
    keep(proposal(
             QStringLiteral("demo-a"), QStringLiteral("device.activate"), code,
             QStringLiteral("Activate \"Den Chromecast\" with base.family +addon.kids (code %1)").arg(code),
             agent, m_now.addSecs(-10)),
         FakeProposalAction{.kind = FakeProposalAction::Kind::Activate,
                            .request = request.SerializeAsString(),
                            .subject = code});
  }
  // demo-a: removal of a suspended device, and a key rotation after the stolen one.
  {
    const QString deviceId = a.at(28);
    pb::RemoveDeviceRequest request;
    request.set_device_id(deviceId.toStdString());
    request.set_reason("customer cancelled; box returned");
    keep(proposal(QStringLiteral("demo-a"), QStringLiteral("device.remove"), deviceId,
                  QStringLiteral("Remove %1 (%2)").arg(deviceId, labelOf(deviceId)), agent,
                  m_now.addSecs(-2 * 3600)),
         FakeProposalAction{.kind = FakeProposalAction::Kind::Remove,
                            .request = request.SerializeAsString(),
                            .subject = deviceId});
  }
  {
    const QString deviceId = a.at(38);
    keep(
        proposal(QStringLiteral("demo-a"), QStringLiteral("keys.rotate"), deviceId,
                 QStringLiteral("Rotate the keys of the bundles %1 held (revoked: stolen)").arg(deviceId),
                 agent, m_now.addSecs(-20 * 3600)),
        FakeProposalAction{.kind = FakeProposalAction::Kind::RotateKeys, .request = {}, .subject = deviceId});
  }
  {
    const QString deviceId = a.at(30);
    pb::Proposal p = proposal(QStringLiteral("demo-a"), QStringLiteral("device.remove"), deviceId,
                              QStringLiteral("Remove %1 (%2)").arg(deviceId, labelOf(deviceId)), agent,
                              m_now.addDays(-3).addSecs(-5000));
    decideProposal(p, false, approver, QStringLiteral("customer is still under contract until March"),
                   m_now.addDays(-3).addSecs(-1200));
    keep(p);
  }
  {
    pb::Proposal p =
        proposal(QStringLiteral("demo-a"), QStringLiteral("device.activate"), QStringLiteral("604117"),
                 QStringLiteral("Activate \"Loft TV\" with base.essential (code 604117)"), agent,
                 m_now.addDays(-4).addSecs(-7000));
    expireProposal(p);
    keep(p);
  }
  // demo-b: a removal waiting, and one that expired.
  {
    const QString deviceId = b.at(31);
    pb::RemoveDeviceRequest request;
    request.set_device_id(deviceId.toStdString());
    request.set_reason("duplicate record after a warranty swap");
    keep(proposal(QStringLiteral("demo-b"), QStringLiteral("device.remove"), deviceId,
                  QStringLiteral("Remove %1 (%2)").arg(deviceId, labelOf(deviceId)), agent,
                  m_now.addSecs(-40 * 60)),
         FakeProposalAction{.kind = FakeProposalAction::Kind::Remove,
                            .request = request.SerializeAsString(),
                            .subject = deviceId});
  }
  {
    const QString deviceId = b.at(32);
    pb::Proposal p =
        proposal(QStringLiteral("demo-b"), QStringLiteral("device.remove"), deviceId,
                 QStringLiteral("Remove %1 (%2)").arg(deviceId, labelOf(deviceId)), agent, m_now.addDays(-6));
    expireProposal(p);
    keep(p);
  }
  std::sort(m_world.proposals.begin(), m_world.proposals.end(),
            [](const pb::Proposal& x, const pb::Proposal& y) {
              return FakeStore::fromTs(x.proposed_at()) > FakeStore::fromTs(y.proposed_at());
            });
}

void Builder::seedOwnerSide() {
  const QString auditor = QStringLiteral("cadmo");
  const QString witness = QStringLiteral("dessa");

  // The quarterly stop-button drill and a revocation the auditor turned down.
  const QDateTime drill = m_now.addDays(-32).addSecs(-between(0, 20000));
  pb::Proposal freeze = proposal(QStringLiteral("demo-a"), QStringLiteral("service.freeze"), {},
                                 QStringLiteral("Freeze the activation service"), auditor, drill);
  decideProposal(freeze, true, witness, QStringLiteral("quarterly stop-button drill"), drill.addSecs(300));
  addRow(drill.addSecs(301), QStringLiteral("demo-a"), witness, QStringLiteral("service.freeze"),
         QStringLiteral("service"), QStringLiteral("activation"), R"({"frozen":false})", R"({"frozen":true})",
         QStringLiteral("quarterly stop-button drill"));
  pb::Proposal unfreeze = proposal(QStringLiteral("demo-a"), QStringLiteral("service.unfreeze"), {},
                                   QStringLiteral("Leave safe mode"), witness, drill.addSecs(1500));
  decideProposal(unfreeze, true, auditor, QStringLiteral("drill complete"), drill.addSecs(1800));
  addRow(drill.addSecs(1801), QStringLiteral("demo-a"), auditor, QStringLiteral("service.unfreeze"),
         QStringLiteral("service"), QStringLiteral("activation"), R"({"frozen":true})", R"({"frozen":false})",
         QStringLiteral("drill complete"));
  pb::Proposal revoke =
      proposal(QStringLiteral("demo-a"), QStringLiteral("credentials.revoke_application"), {},
               QStringLiteral("Revoke the application credentials of the operator console"), witness,
               m_now.addDays(-11));
  decideProposal(revoke, false, auditor, QStringLiteral("no sign of a leak; the key was rotated instead"),
                 m_now.addDays(-11).addSecs(2400));
  m_world.ownerProposals = {revoke, unfreeze, freeze};

  // Reconciliation runs, newest first.
  auto run = [this](const QString& operatorId, const QDateTime& at, bool reachable,
                    const QList<pb::Difference>& diffs) {
    pb::Reconciliation r;
    r.mutable_meta()->set_request_id(requestId().toStdString());
    *r.mutable_meta()->mutable_served_at() = FakeStore::ts(at);
    r.set_id(id("rec_").toStdString());
    r.set_operator_id(operatorId.toStdString());
    *r.mutable_at() = FakeStore::ts(at);
    int service = 0;
    for (const pb::Device& d : m_world.devices)
      if (QString::fromStdString(d.operator_id()) == operatorId && d.status() != pb::DEVICE_STATUS_REMOVED &&
          d.status() != pb::DEVICE_STATUS_REVOKED)
        ++service;
    r.set_service_devices(service);
    r.set_gateway_devices(reachable ? service + int(diffs.size() > 1) : 0);
    r.set_gateway_reachable(reachable);
    for (const pb::Difference& d : diffs) *r.add_differences() = d;
    addRow(at, operatorId, QStringLiteral("system"), QStringLiteral("reconciliation.run"),
           QStringLiteral("reconciliation"), QString::fromStdString(r.id()), {}, {},
           reachable ? QStringLiteral("%1 difference(s)").arg(diffs.size())
                     : QStringLiteral("gateway unreachable"));
    return r;
  };
  auto diff = [](const QString& deviceId, const char* field, const char* service, const char* gateway,
                 bool repaired) {
    pb::Difference d;
    d.set_device_id(deviceId.toStdString());
    d.set_field(field);
    d.set_service_value(service);
    d.set_gateway_value(gateway);
    d.set_repaired(repaired);
    return d;
  };
  const QStringList a = m_order.value(QStringLiteral("demo-a"));
  QStringList held;
  const pb::Device drifted = m_world.devices.value(m_driftId);
  for (const auto& x : drifted.addons()) held.append(QString::fromStdString(x));
  const QString driftAddons = held.join(QLatin1Char(','));
  const QDateTime today = QDateTime(m_now.toLocalTime().date(), QTime(6, 0));
  const QDateTime lastRun = today < m_now ? today : today.addDays(-1);
  // The drift the seed left on demo-a's gateway (see fill) shows in the morning's run.
  m_world.reconciliations = {
      run(QStringLiteral("demo-b"), lastRun.addSecs(300), true, {}),
      run(QStringLiteral("demo-a"), lastRun, true,
          {diff(m_driftId, "addons", driftAddons.toUtf8().constData(), "", false),
           diff(kGhostId, "presence", "absent", "active", false)}),
      run(QStringLiteral("demo-b"), lastRun.addDays(-1).addSecs(300), false, {}),
      run(QStringLiteral("demo-a"), lastRun.addDays(-1), true,
          {diff(a.at(14), "status", "suspended", "active", true)}),
      run(QStringLiteral("demo-a"), lastRun.addDays(-2), true, {}),
  };

  // Credentials: people per operator, the console's application key, the gateway reader.
  auto credential = [this](const QString& operatorId, const char* role, const QString& subject,
                           const char* owner, const char* status, const QDateTime& issued,
                           const QDateTime& expires, const QDateTime& lastUsed, const QString& from) {
    pb::Credential c;
    c.set_id(id("crd_").toStdString());
    c.set_operator_id(operatorId.toStdString());
    c.set_role(role);
    c.set_subject(subject.toStdString());
    c.set_owner(owner);
    c.set_status(status);
    *c.mutable_issued_at() = FakeStore::ts(issued);
    *c.mutable_expires_at() = FakeStore::ts(expires);
    if (lastUsed.isValid()) *c.mutable_last_used() = FakeStore::ts(lastUsed);
    c.set_last_used_from(from.toStdString());
    return c;
  };
  const QDateTime never;
  for (const pb::Operator& op : m_world.operators) {
    const QString o = QString::fromStdString(op.id());
    m_world.credentials += {
        credential(o, "agent", QStringLiteral("anvik@") + o, "Anvik, support desk", "active",
                   m_now.addDays(-200), m_now.addDays(165), m_now.addSecs(-between(3600, 30000)),
                   QStringLiteral("10.8.3.21")),
        credential(o, "approver", QStringLiteral("borel@") + o, "Borel, shift lead", "active",
                   m_now.addDays(-310), m_now.addDays(55), m_now.addSecs(-between(3600, 90000)),
                   QStringLiteral("10.8.3.44")),
        credential(o, "application", QStringLiteral("orvel-console@") + o, "Varnet platform team", "active",
                   m_now.addDays(-90), m_now.addDays(275), m_now.addSecs(-between(5, 60)),
                   QStringLiteral("10.8.0.2")),
        credential(o, "gateway-reader", QStringLiteral("assurance-reader@") + o, "cadmo", "active",
                   m_now.addSecs(-45 * 60), m_now.addDays(90), m_now.addSecs(-between(300, 900)),
                   QStringLiteral("172.16.9.2")),
    };
  }
  m_world.credentials += {
      credential(QStringLiteral("demo-a"), "auditor", QStringLiteral("cadmo"), "Cadmo, internal audit",
                 "active", m_now.addDays(-355), m_now.addDays(10), m_now.addDays(-1),
                 QStringLiteral("172.16.9.5")),
      credential(QStringLiteral("demo-a"), "witness", QStringLiteral("dessa"), "Dessa, compliance", "active",
                 m_now.addDays(-120), m_now.addDays(245), m_now.addDays(-2), QStringLiteral("172.16.9.6")),
      credential(QStringLiteral("demo-b"), "agent", QStringLiteral("anvik@demo-b (old laptop)"),
                 "Anvik, support desk", "revoked", m_now.addDays(-400), m_now.addDays(-35),
                 m_now.addDays(-21), QStringLiteral("10.8.3.19")),
      credential(QStringLiteral("demo-a"), "application", QStringLiteral("orvel-console@demo-a (v1 key)"),
                 "Varnet platform team", "revoked", m_now.addDays(-460), m_now.addDays(-95),
                 m_now.addDays(-91), QStringLiteral("10.8.0.2")),
      credential(QStringLiteral("demo-b"), "operator-api", QStringLiteral("billing-sync@demo-b"),
                 "Borealis billing team", "active", m_now.addDays(-60), m_now.addDays(30), never, {}),
  };
  auto change = [this](const pb::Credential& c, const char* what, const QString& by, const QDateTime& at) {
    pb::CredentialChange ch;
    *ch.mutable_credential() = c;
    ch.set_change(what);
    ch.set_by(by.toStdString());
    *ch.mutable_at() = FakeStore::ts(at);
    m_world.credentialChanges.append(ch);
    addRow(at, QString::fromStdString(c.operator_id()), by,
           QStringLiteral("credential.%1").arg(QLatin1String(what)), QStringLiteral("credential"),
           QString::fromStdString(c.id()), {}, {}, QString::fromStdString(c.subject()));
  };
  for (const pb::Credential& c : m_world.credentials) {
    if (c.role() == "gateway-reader") change(c, "rotated", witness, FakeStore::fromTs(c.issued_at()));
    if (c.status() == "revoked")
      change(c, "revoked", auditor, FakeStore::fromTs(c.last_used()).addSecs(3600));
  }

  // Anomalies of the last days.
  auto anomaly = [this](const char* kind, const QString& operatorId, const QString& subject,
                        const QString& detail, const QDateTime& at) {
    pb::Anomaly x;
    x.set_kind(kind);
    x.set_operator_id(operatorId.toStdString());
    x.set_subject(subject.toStdString());
    x.set_detail(detail.toStdString());
    *x.mutable_at() = FakeStore::ts(at);
    m_world.anomalies.prepend(x);
  };
  const QStringList b = m_order.value(QStringLiteral("demo-b"));
  anomaly("pairing.attempts_exhausted", QStringLiteral("demo-a"), QStringLiteral("771045"),
          QStringLiteral("5 wrong tries on one pairing code; the code was withdrawn"),
          m_now.addDays(-1).addSecs(-4000));
  anomaly("latency.distant", QStringLiteral("demo-a"), a.at(5),
          QStringLiteral("142 ms round trip, from outside the operator's access network (heuristic)"),
          m_now.addSecs(-2 * 3600 - 600));
  anomaly("push.failed", QStringLiteral("demo-b"), b.at(17),
          QStringLiteral("gateway rejected the entitlement 5 times: licence group \"uhd\" is exhausted"),
          m_now.addSecs(-3 * 3600));

  // The release line: the reviewed build is the one running.
  const QByteArray build =
      QCryptographicHash::hash("varnet-activation 3.8.2 linux/amd64", QCryptographicHash::Sha256)
          .toHex()
          .left(16);
  pb::Release& release = m_world.release;
  release.set_running_version("3.8.2");
  release.set_running_build("sha256:" + build.toStdString());
  release.set_signed_version("3.8.2");
  release.set_signed_build("sha256:" + build.toStdString());
  release.set_matches(true);
  release.set_reviewed_by(QStringLiteral("release review RR-118 (T. Lind, M. Osei), %1")
                              .arg(m_now.addDays(-14).toLocalTime().date().toString(Qt::ISODate))
                              .toStdString());
  *release.mutable_deployed_at() = FakeStore::ts(m_now.addDays(-13).addSecs(-between(0, 20000)));
}

void Builder::finishJournal() {
  std::stable_sort(m_rows.begin(), m_rows.end(),
                   [](const SeedRow& x, const SeedRow& y) { return x.at < y.at; });
  for (SeedRow& r : m_rows) m_world.journal.append(std::move(r.row));
}

void Builder::run() {
  seedDirectory();
  seedCatalogue();
  seedOperator(QStringLiteral("demo-a"), QStringLiteral("AUR-"));
  seedOperator(QStringLiteral("demo-b"), QStringLiteral("BOR-"));

  // A drift on demo-a's gateway: it lost the add-ons of one device it should enforce, and still
  // holds a device the service never had.
  for (const QString& deviceId : m_order.value(QStringLiteral("demo-a"))) {
    const pb::Device& d = m_world.devices[deviceId];
    if (d.status() == pb::DEVICE_STATUS_ACTIVE && d.push().state() == pb::PUSH_STATE_SYNCED &&
        d.addons_size() > 0 && d.replaces().empty()) {
      m_driftId = deviceId;
      break;
    }
  }
  m_world.gateways[QStringLiteral("demo-a")][m_driftId].addons.clear();
  m_world.gateways[QStringLiteral("demo-a")].insert(
      kGhostId,
      GwDevice{
          .basePackage = QStringLiteral("base.premium"), .addons = {}, .status = pb::DEVICE_STATUS_ACTIVE});

  seedProposals();
  seedOwnerSide();
  finishJournal();
}

}  // namespace

void FakeSeed::fill(FakeWorld& world, const QDateTime& now, QRandomGenerator& random) {
  Builder(world, now, random).run();
}
