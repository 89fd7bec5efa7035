/*
 * Fills a world with the demo's operators, users, packages and past. The directory comes first,
 * then the devices, the gateway drift, the proposals, the owner's side and, last, the end of the
 * journal. One builder and one FakeSeedDevices run through the whole history, and later steps look
 * devices up there by operator and story name, so the devices must be seeded before them. Proposal
 * times are counted back from the given now, so their ages are the same whenever the demo starts.
 */
#include "fake/fake_seed.h"

#include <algorithm>
#include <optional>

#include "fake/fake_seed_builder.h"
#include "fake/fake_seed_devices.h"
#include "fake/fake_seed_owner_side.h"
#include "fake/fake_store.h"
#include "fake/fake_world.h"

namespace pb = varnet::activation::v1;

namespace {

const QString kGhostId = QStringLiteral("dev_gh0st7x2qp");
// Both names must match users in fillDirectory(): the first, an agent, makes the proposals here
// and the second, an approver, decides them.
const QString kAgent = QStringLiteral("anvik");
const QString kApprover = QStringLiteral("borel");

struct CatalogueEntry {
  const char* id;
  const char* label;
  const char* kind;
  // Each package names its bundles in full, since fillDirectory() adds nothing from a smaller one:
  // base.family repeats the three of base.essential and adds two.
  QStringList bundles;
  int position;
};

// Listed out of display order on purpose: clients sort by position.
const QList<CatalogueEntry> kCatalogue = {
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

// A removal kept as the request it was made with, so that approving it checks the version the
// proposer saw.
FakeProposalAction removal(const FakeWorld& world, const QString& deviceId, const char* reason) {
  pb::RemoveDeviceRequest request;
  request.set_device_id(deviceId.toStdString());
  // The version is read at this moment, so a seed step that changed the device afterwards would
  // leave the stored request out of date. An unknown id would give an empty device and version 0.
  request.set_expected_version(world.devices.value(deviceId).version());
  request.set_reason(reason);
  return FakeProposalAction{
      .kind = FakeProposalAction::Kind::Remove, .request = request.SerializeAsString(), .subject = deviceId};
}

// The operators' proposals: waiting ones for the approver to try, and decided ones of every kind.
class ProposalSeed final {
 public:
  ProposalSeed(FakeSeedBuilder& b, const FakeSeedDevices& devices)
      : m_b(b), m_devices(devices), m_world(b.world()), m_now(b.now()) {}

  void seed() {
    waitingActivation();
    waitingRemoval();
    waitingReplacement();
    waitingRotation();
    decided();
    demoB();
    // Newest first, with both operators mixed, so the order of the calls above does not decide the
    // order of the list. By the times handed to the builder, the activation of 10 seconds ago
    // leads, then the replacement of 150 seconds, demo-b's removal of 40 minutes and demo-a's of
    // two hours.
    std::sort(m_world.proposals.begin(), m_world.proposals.end(),
              [](const pb::Proposal& x, const pb::Proposal& y) {
                return FakeStore::fromTs(x.proposed_at()) > FakeStore::fromTs(y.proposed_at());
              });
  }

 private:
  QString device(const char* operatorId, const char* story) const {
    return m_devices.deviceOf(QLatin1String(operatorId), QLatin1String(story));
  }
  QString labelOf(const QString& deviceId) const {
    return QString::fromStdString(m_world.devices.value(deviceId).label());
  }
  // Waiting proposals come with the action that approval is to carry out; rejected and expired
  // ones come without. The action is filed under the proposal's id before p is moved from.
  void keep(pb::Proposal p, std::optional<FakeProposalAction> action = std::nullopt) {
    if (action) m_world.proposalActions.insert(QString::fromStdString(p.id()), *action);
    m_world.proposals.append(std::move(p));
  }
  // Builds just the proposal people read. The caller still has to keep() it and, while it waits,
  // add the matching removal() for the same device.
  pb::Proposal removalProposal(const char* operatorId, const QString& deviceId, const QDateTime& at) {
    return m_b.proposal(QLatin1String(operatorId), QStringLiteral("device.remove"), deviceId,
                        QStringLiteral("Remove %1 (%2)").arg(deviceId, labelOf(deviceId)), kAgent, at);
  }

  // demo-a: an activation waiting for the approver, on the newest code, so that the approver has
  // most of its ten minutes to decide.
  void waitingActivation() {
    // The operator must already have a pairing here, as constLast() needs a list that is not
    // empty.
    const FakePairing& shown = m_world.pairings[QStringLiteral("demo-a")].constLast();
    pb::ActivateDeviceRequest request;
    request.set_pairing_code(shown.pairing.code());
    request.set_base_package("base.family");
    request.add_addons("addon.kids");
    request.set_label("Den Chromecast");
    request.set_account_ref("AUR-558210");
    const QString code = QString::fromStdString(shown.pairing.code());
    // The subject is the pairing code because the device does not exist yet. The summary spells
    // out the label and packages by hand, so change it together with the request.
    keep(m_b.proposal(
             QStringLiteral("demo-a"), QStringLiteral("device.activate"), code,
             QStringLiteral("Activate \"Den Chromecast\" with base.family +addon.kids (code %1)").arg(code),
             kAgent, m_now.addSecs(-10)),
         FakeProposalAction{.kind = FakeProposalAction::Kind::Activate,
                            .request = request.SerializeAsString(),
                            .subject = code});
  }

  // demo-a: the replacement of a box reported stolen, on the code shown before the newest.
  void waitingReplacement() {
    const QString deviceId = device("demo-a", "reported-stolen");
    const QList<FakePairing>& shown = m_world.pairings[QStringLiteral("demo-a")];
    // Takes the last code but one, index 3 of five, so this proposal and the waiting activation do
    // not claim the same pairing. The list needs at least two entries.
    const QString code = QString::fromStdString(shown.at(shown.size() - 2).pairing.code());
    pb::ReplaceDeviceRequest request;
    request.set_old_device_id(deviceId.toStdString());
    request.set_expected_version(m_world.devices.value(deviceId).version());
    request.set_pairing_code(code.toStdString());
    request.set_reason(pb::REVOKE_REASON_STOLEN);
    request.set_reference("police report 2291/2026");
    keep(m_b.proposal(
             QStringLiteral("demo-a"), QStringLiteral("device.replace"), deviceId,
             QStringLiteral("Replace %1 (%2) by the television showing %3; revoke the old one as stolen")
                 .arg(deviceId, labelOf(deviceId), code),
             kAgent, m_now.addSecs(-150)),
         FakeProposalAction{.kind = FakeProposalAction::Kind::Replace,
                            .request = request.SerializeAsString(),
                            .subject = deviceId});
  }

  // demo-a: removal of a suspended device, and a key rotation after the stolen one.
  void waitingRemoval() {
    const QString deviceId = device("demo-a", "suspended-overdue");
    keep(removalProposal("demo-a", deviceId, m_now.addSecs(-2 * 3600)),
         removal(m_world, deviceId, "customer cancelled; box returned"));
  }

  void waitingRotation() {
    const QString deviceId = device("demo-a", "revoked-stolen");
    // The request stays empty: the subject alone says whose bundles are meant.
    keep(
        m_b.proposal(QStringLiteral("demo-a"), QStringLiteral("keys.rotate"), deviceId,
                     QStringLiteral("Rotate the keys of the bundles %1 held (revoked: stolen)").arg(deviceId),
                     kAgent, m_now.addSecs(-20 * 3600)),
        FakeProposalAction{.kind = FakeProposalAction::Kind::RotateKeys, .request = {}, .subject = deviceId});
  }

  // demo-a: a rejected removal and an expired activation.
  void decided() {
    pb::Proposal rejected =
        removalProposal("demo-a", device("demo-a", "suspended-chargeback"), m_now.addDays(-3).addSecs(-5000));
    // The decision must fall after the proposal: 5000 and 1200 seconds before the same moment
    // three days ago put 3800 seconds between them.
    m_b.decide(rejected, false, kApprover, QStringLiteral("customer is still under contract until March"),
               m_now.addDays(-3).addSecs(-1200));
    keep(rejected);
    // This code stands in the text alone and needs no pairing, since an expired proposal has
    // nothing left to carry out.
    pb::Proposal expired =
        m_b.proposal(QStringLiteral("demo-a"), QStringLiteral("device.activate"), QStringLiteral("604117"),
                     QStringLiteral("Activate \"Loft TV\" with base.essential (code 604117)"), kAgent,
                     m_now.addDays(-4).addSecs(-7000));
    // keep() stores a copy, so the proposal has to be marked as expired before it is handed over.
    m_b.expire(expired);
    keep(expired);
  }

  // demo-b: a removal waiting, and one that expired.
  void demoB() {
    const QString deviceId = device("demo-b", "suspended-moving");
    keep(removalProposal("demo-b", deviceId, m_now.addSecs(-40 * 60)),
         removal(m_world, deviceId, "duplicate record after a warranty swap"));
    pb::Proposal lapsed = removalProposal("demo-b", device("demo-b", "dormant"), m_now.addDays(-6));
    m_b.expire(lapsed);
    keep(lapsed);
  }

  FakeSeedBuilder& m_b;
  const FakeSeedDevices& m_devices;
  FakeWorld& m_world;
  const QDateTime m_now;
};

// A drift on demo-a's gateway: it lost the add-ons of one device it should enforce, and still
// holds a device the service never had. Returns the device that drifted.
QString seedDrift(FakeWorld& world, const FakeSeedDevices& devices) {
  QString driftId;
  for (const QString& deviceId : devices.devicesOf(QStringLiteral("demo-a"))) {
    const pb::Device d = world.devices.value(deviceId);
    // A synced device should match its gateway, so the difference cannot pass for a change still
    // on its way. It needs add-ons, or clearing them would change nothing.
    if (d.status() == pb::DEVICE_STATUS_ACTIVE && d.push().state() == pb::PUSH_STATE_SYNCED &&
        d.addons_size() > 0 && d.replaces().empty()) {
      driftId = deviceId;
      break;
    }
  }
  QHash<QString, GwDevice>& view = world.gateways[QStringLiteral("demo-a")];
  // The gateway's view alone changes; the service's record keeps its add-ons, and that difference
  // is the drift. Some device must have matched above, because operator[] adds an entry for an id
  // it does not find.
  view[driftId].addons.clear();
  // The ghost holds an add-on the service never sold: a package only the gateway counts.
  view.insert(kGhostId, GwDevice{.basePackage = QStringLiteral("base.premium"),
                                 .addons = {QStringLiteral("addon.uhd-legacy")},
                                 .status = pb::DEVICE_STATUS_ACTIVE});
  return driftId;
}

}  // namespace

// Meant for a world without a directory: users are replaced, but operators and packages are
// appended and would be listed twice after a second call.
void FakeSeed::fillDirectory(FakeWorld& world) {
  auto addOperator = [&world](const char* id, const char* name, const char* gateway, int groups) {
    pb::Operator op;
    op.set_id(id);
    op.set_name(name);
    op.set_gateway_address(gateway);
    world.operators.append(op);
    world.relayLicensedGroups.insert(QLatin1String(id), groups);
  };
  addOperator("demo-a", "Aurora Cable", "10.41.0.12:8443", 12);
  addOperator("demo-b", "Borealis Fibre", "10.42.0.12:8443", 8);
  // demo-a is the one operator listed here, and the one for which activation proposals are seeded.
  world.approverRequired.insert(QStringLiteral("demo-a"));
  world.users = {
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
  for (const CatalogueEntry& e : kCatalogue) {
    pb::Package p;
    p.set_id(e.id);
    p.set_label(e.label);
    p.set_kind(e.kind);
    for (const QString& bundle : e.bundles) p.add_bundles(bundle.toStdString());
    p.set_position(e.position);
    world.packages.append(p);
  }
}

void FakeSeed::fill(FakeWorld& world, const QDateTime& now, QRandomGenerator& random) {
  fillDirectory(world);
  fillHistory(world, now, random);
}

void FakeSeed::fillHistory(FakeWorld& world, const QDateTime& now, QRandomGenerator& random) {
  FakeSeedBuilder builder(world, now, random);
  FakeSeedDevices devices(builder);
  devices.seedOperator(QStringLiteral("demo-a"), QStringLiteral("AUR-"));
  devices.seedOperator(QStringLiteral("demo-b"), QStringLiteral("BOR-"));
  // Runs once the devices exist, and before the owner's side, which needs the id of the drifted
  // device.
  const QString driftId = seedDrift(world, devices);
  ProposalSeed(builder, devices).seed();
  FakeSeedOwnerSide(builder, devices).seed(driftId, kGhostId);
  // Journal rows are numbered and chained in the order they are appended, so this waits until
  // every other step is done.
  builder.finishJournal();
}
