/*
 * Drives the demo service through its activation and assurance interfaces and checks what it
 * allows, refuses and records. A typical test builds a small world, moves it into a FakeDemo,
 * signs a user in, runs requests to their end with call(), and then reads the Outcome or the store
 * itself. The signed-in user is state of the demo's session, so a test that needs another role
 * signs in again before its next call. Time stands still until a test assigns the demo's clock or
 * advances it; the last test instead lets the store run on its own timers.
 */
#include <QSignalSpy>
#include <QTest>

#include <google/protobuf/util/json_util.h>

#include "api/activation_api.h"
#include "api/assurance_api.h"
#include "fake/fake_demo.h"

namespace pb = varnet::activation::v1;

namespace {

// Pairings are kept per operator, so the same digits can be open at demo-a and demo-b at once; the
// activation test below relies on that.
const QString kOpenCode = QStringLiteral("246813");

// demo-b with two active devices, one of them with add-ons, a revoked one and a code on screen.
SmallWorld demoB() {
  SmallWorld world = FakeDemo::smallWorld();
  // The three devices are paired 100, 99 and 98 days before the demo's clock, in the order added.
  // Each starts at version 1 with one journal row, and since the push state is left at synced,
  // each also has an entry on the gateway, the revoked one included.
  world.device({.id = QStringLiteral("dev_plain")})
      .device({.id = QStringLiteral("dev_sports"), .addons = {QStringLiteral("addon.sports")}})
      .device({.id = QStringLiteral("dev_revoked"), .status = pb::DEVICE_STATUS_REVOKED})
      .pairing(QStringLiteral("demo-b"), kOpenCode);
  return world;
}

// Returns a copy, so the version in it stays what it was at this moment even after later writes;
// tests use it as the record a screen had loaded. The id must name a device of the store, because
// the result is dereferenced at once.
pb::Device deviceOf(FakeDemo& demo, const char* id) {
  return *demo.store.device(QLatin1String(id));
}

// Sends the version held in the passed copy, not the store's present one. A caller with an old
// copy therefore makes a stale write, and a caller whose earlier write was refused can use the
// same copy again.
Outcome<pb::SetPackageResponse> setPackage(FakeDemo& demo, const pb::Device& device, const QString& base,
                                           const QStringList& addons) {
  return call(demo.activation()->setPackage(SetPackageArgs{.deviceId = QString::fromStdString(device.id()),
                                                           .expectedVersion = device.version(),
                                                           .basePackage = base,
                                                           .addons = addons,
                                                           .reason = QStringLiteral("customer asked"),
                                                           .idempotencyKey = {}}));
}

// Decides as whoever is signed in at that moment, so a test must sign the approver in first. The
// passed proposal supplies nothing but its id, so an old copy of it does no harm.
Outcome<pb::Proposal> decide(FakeDemo& demo, const pb::Proposal& proposal, bool approve) {
  return call(demo.activation()->decideProposal(QString::fromStdString(proposal.id()), approve,
                                                QStringLiteral("checked with the customer")));
}

}  // namespace

// The demo service's own rules, driven through the service interfaces as the screens drive them.
class FakeStoreTest final : public QObject {
  Q_OBJECT

 private slots:
  // Runs on the seeded world. The demo's seed and start time are fixed, which is what lets the
  // test expect exact totals.
  void seedCoversEveryStatusPushStateAndLatencyClass() {
    FakeDemo demo;
    for (const QString& op : {QStringLiteral("demo-a"), QStringLiteral("demo-b")}) {
      QVERIFY(demo.signIn(op, QStringLiteral("anvik")));
      QSet<int> statuses, pushes, latencies;
      // Holds the ids of base packages alone, so a device whose base package is really an add-on,
      // or is missing from the catalogue, fails the check further down.
      QSet<std::string> bases;
      const auto catalogue = call(demo.activation()->listPackages());
      for (const pb::Package& p : *catalogue.value)
        if (p.kind() == "base") bases.insert(p.id());
      int total = 0;
      for (pb::DeviceStatus status :
           {pb::DEVICE_STATUS_ACTIVE, pb::DEVICE_STATUS_SUSPENDED, pb::DEVICE_STATUS_DORMANT,
            pb::DEVICE_STATUS_REMOVED, pb::DEVICE_STATUS_REVOKED}) {
        // An empty token asks for the first page, and an empty token in the answer ends the loop.
        // The token is copied out of the page before the page goes out of scope. Starting afresh
        // for each status keeps a device from being counted under two of them.
        QString token;
        do {
          const auto page = call(demo.activation()->listDevices(token, {status}));
          QVERIFY(page.ok());
          for (const pb::Device& d : page.value->devices()) {
            QCOMPARE(d.status(), status);
            statuses.insert(d.status());
            pushes.insert(d.push().state());
            latencies.insert(d.latency_class());
            ++total;
            // Every device's history is in its journal, one row per version, the newest row
            // ending in the record as it is.
            const auto rows = call(demo.activation()->listJournal(QString::fromStdString(d.id())));
            // Pairing writes version 1 and the first row, and each later change adds one version
            // and one row, so a device at version 3 must have three rows.
            QCOMPARE(rows.value->entries_size(), int(d.version()));
            pb::Device journaled;
            // Parsing fails on a field name that the Device message does not have, so this also
            // checks that the journal writes records in the message's own JSON form.
            QVERIFY(
                google::protobuf::util::JsonStringToMessage(rows.value->entries(0).after_json(), &journaled)
                    .ok());
            QCOMPARE(journaled.version(), d.version());
            QCOMPARE(journaled.status(), d.status());
            QCOMPARE(journaled.base_package(), d.base_package());
            QCOMPARE(journaled.addons_size(), d.addons_size());
            QVERIFY(bases.contains(d.base_package()));
          }
          token = QString::fromStdString(page.value->next_page_token());
        } while (!token.isEmpty());
      }
      // The total starts from zero for each operator, so demo-a and demo-b must each have 40
      // devices. The sets hold distinct values: five statuses means that no status asked for above
      // came back without a device.
      QCOMPARE(total, 40);
      QCOMPARE(statuses.size(), 5);
      QCOMPARE(pushes.size(), 4);
      QCOMPARE(latencies.size(), 4);
      // The "Current" view: 25 a page, final devices left out.
      const auto current = call(demo.activation()->listDevices({}, {}));
      // A full page with a token after it shows that there are more current devices than one page
      // holds, so the seeded world gives a screen something to page through.
      QCOMPARE(current.value->devices_size(), 25);
      QVERIFY(!current.value->next_page_token().empty());
    }
  }

  // Decides the waiting proposals of the seeded world one after another, which also shows that
  // carrying one out does not spoil the ones still waiting.
  void seededProposalsWaitingInDemoACanBeDecidedByTheApprover() {
    FakeDemo demo;
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("borel")));
    const auto waiting = call(demo.activation()->listProposals({pb::PROPOSAL_STATE_PROPOSED}));
    QVERIFY(waiting.value->proposals_size() >= 3);
    QSet<std::string> actions;
    // Walks the answer received before the first approval. The store's own list changes during the
    // loop, since an approval can open a further proposal, but this copy does not.
    for (const pb::Proposal& p : waiting.value->proposals()) {
      actions.insert(p.action());
      const auto decided = decide(demo, p, true);
      QVERIFY2(decided.ok(), decided.error ? decided.error->what() : "no answer");
      QCOMPARE(decided.value->state(), pb::PROPOSAL_STATE_APPROVED);
    }
    QVERIFY(actions.contains("device.activate") && actions.contains("device.remove") &&
            actions.contains("device.replace"));
    // An empty filter returns proposals whatever their state, unlike the empty status filter of
    // listDevices, which leaves final devices out.
    const auto every = call(demo.activation()->listProposals({}));
    QSet<int> states;
    for (const pb::Proposal& p : every.value->proposals()) {
      // What waits now is only what the approvals opened: the key rotation after a stolen box.
      if (p.state() == pb::PROPOSAL_STATE_PROPOSED) {
        QCOMPARE(p.action(), std::string("keys.rotate"));
        continue;
      }
      states.insert(p.state());
    }
    QCOMPARE(states.size(), 3);  // approved, rejected, expired
    // The approver is no owner, so the owners' service refuses the call by role.
    QVERIFY(call(demo.assurance()->verifyJournalChain({}, 0)).code() == ApiException::kPermissionDenied);
  }

  // Approving the replacement of a stolen box opens a key rotation while the approval is being
  // carried out, which grows the very list the approved proposal is in.
  void approvingAStolenReplacementDoesNotWriteIntoTheMovedProposalList() {
    FakeDemo demo;
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("borel")));
    const auto before = call(demo.activation()->listProposals({}));
    pb::Proposal replacement;
    // Keeps the last match if there are several. With no match the proposal stays empty, which the
    // check on its id catches before the subject is looked up.
    for (const pb::Proposal& p : before.value->proposals())
      if (p.action() == "device.replace" && p.state() == pb::PROPOSAL_STATE_PROPOSED) replacement = p;
    QVERIFY(!replacement.id().empty());
    // Copied before the approval, because the approval revokes this device and changes its record.
    const pb::Device old = *demo.store.device(QString::fromStdString(replacement.subject()));

    const auto approved = decide(demo, replacement, true);
    QVERIFY2(approved.ok(), approved.error ? approved.error->what() : "no answer");
    // The answer must still be the replacement after the list has grown, not the new rotation or
    // leftovers of a moved entry. Id, action, state and decider are checked together for that
    // reason.
    QCOMPARE(approved.value->id(), replacement.id());
    QCOMPARE(approved.value->action(), std::string("device.replace"));
    QCOMPARE(approved.value->state(), pb::PROPOSAL_STATE_APPROVED);
    QCOMPARE(approved.value->decider(), std::string("borel"));
    // The approved proposal's result names the device that was paired. The two records must point
    // at each other: the new one through replaces, the old one through replaced_by.
    const pb::Device fresh = *demo.store.device(QString::fromStdString(approved.value->result().id()));
    QCOMPARE(fresh.replaces(), old.id());
    QCOMPARE(fresh.status(), pb::DEVICE_STATUS_ACTIVE);
    QCOMPARE(fresh.account_id(), old.account_id());
    const pb::Device revoked = *demo.store.device(QString::fromStdString(old.id()));
    QCOMPARE(revoked.status(), pb::DEVICE_STATUS_REVOKED);
    QCOMPARE(revoked.revoke_reason(), pb::REVOKE_REASON_STOLEN);
    QCOMPARE(revoked.replaced_by(), fresh.id());

    // Every other proposal is as it was, and one key rotation waits for the stolen box's bundles.
    const auto after = call(demo.activation()->listProposals({}));
    // With n proposals before, there must be n + 1 after: the replacement itself, n - 1 others
    // left as they were, and one new rotation. The loop sorts each entry into one of these three
    // groups.
    QCOMPARE(after.value->proposals_size(), before.value->proposals_size() + 1);
    int rotations = 0;
    for (const pb::Proposal& p : after.value->proposals()) {
      if (p.id() == replacement.id()) {
        QCOMPARE(p.state(), pb::PROPOSAL_STATE_APPROVED);
        QCOMPARE(p.result().id(), fresh.id());
        continue;
      }
      // Proposals are matched by id and not by position, so the check does not depend on where the
      // new entry lands in the list. An id that was not there before can only be the rotation.
      bool known = false;
      for (const pb::Proposal& q : before.value->proposals()) {
        if (q.id() != p.id()) continue;
        known = true;
        QCOMPARE(p.state(), q.state());
        QCOMPARE(p.decider(), q.decider());
      }
      if (known) continue;
      QCOMPARE(p.action(), std::string("keys.rotate"));
      QCOMPARE(p.subject(), old.id());
      QCOMPARE(p.state(), pb::PROPOSAL_STATE_PROPOSED);
      ++rotations;
    }
    QCOMPARE(rotations, 1);
  }

  // What the sign-in screen's card tells a newcomer comes from the store.
  void historyLeftForLaterIsTheSeededWorldBuiltAtTheFirstCall() {
    FakeDemo eager;
    // Same seed and same clock as the eager demo, so the two worlds can be compared byte for byte.
    FakeDemo later(FakeDemo::Setup{.historyLater = true});
    // Signing in needs only the directory.
    QVERIFY(eager.signIn(QStringLiteral("demo-a"), QStringLiteral("anvik")));
    QVERIFY(later.signIn(QStringLiteral("demo-a"), QStringLiteral("anvik")));
    const auto expected = call(eager.activation()->listDevices({}, {}));
    QVERIFY(expected.ok() && expected.value->devices_size() > 0);
    const QString firstId = QString::fromStdString(expected.value->devices(0).id());
    // The id comes from the eager demo. Asking the store directly does not build the history, so
    // the device is not there yet; the service call that follows is what brings it in.
    QVERIFY(!later.store.device(firstId));

    const auto built = call(later.activation()->listDevices({}, {}));
    QVERIFY(built.ok());
    QCOMPARE(built.value->devices_size(), expected.value->devices_size());
    // Comparing the serialised messages covers the fields of a device without naming them, so a
    // field added to the message later is compared too.
    for (int i = 0; i < built.value->devices_size(); ++i)
      QCOMPARE(built.value->devices(i).SerializeAsString(), expected.value->devices(i).SerializeAsString());
    // Building late must leave the event counter where building at once leaves it; otherwise the
    // two demos would number their next events differently.
    QCOMPARE(later.store.eventSeq(), eager.store.eventSeq());
  }

  // Reads the identities without signing in, as the sign-in screen has to.
  void identitiesNameTheDemoOperatorsAndUsers() {
    const FakeDemo demo(FakeDemo::smallWorld());
    const FakeDemoIdentities identities = demo.store.identities();
    QCOMPARE(identities.operators.size(), 2);
    QCOMPARE(identities.operators.at(0).id, QStringLiteral("demo-a"));
    QCOMPARE(identities.operators.at(0).name, QStringLiteral("Aurora Cable"));
    // This flag decides how the agent's work goes through: at demo-a an activation or a
    // replacement comes back as a proposal, at demo-b it is carried out at once. Other tests pick
    // their operator by it. Removing a device gives a proposal at demo-b as well.
    QVERIFY(identities.operators.at(0).requiresApprover);
    QCOMPARE(identities.operators.at(1).id, QStringLiteral("demo-b"));
    QVERIFY(!identities.operators.at(1).requiresApprover);
    // Each user becomes one string, such as "anvik:agent" or "cadmo:auditor:owner", so that a
    // single comparison covers names, roles, ownership and the order of the list.
    QStringList users;
    for (const FakeDemoIdentities::User& u : identities.users)
      users.append(u.name + QLatin1Char(':') + u.role + (u.owner ? QStringLiteral(":owner") : QString()));
    QCOMPARE(users,
             (QStringList{QStringLiteral("anvik:agent"), QStringLiteral("borel:approver"),
                          QStringLiteral("cadmo:auditor:owner"), QStringLiteral("dessa:witness:owner")}));
  }

  // Screens may show the catalogue in the order it arrives, so the service has to sort it.
  void catalogueIsSortedByPosition() {
    FakeDemo demo(FakeDemo::smallWorld());
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("anvik")));
    const auto packages = call(demo.activation()->listPackages());
    QVERIFY(packages.value->size() >= 6);
    // Starts at 1 and compares each package with the one before it; equal positions are allowed.
    // The minimum size above keeps the loop from passing on an almost empty list.
    for (int i = 1; i < packages.value->size(); ++i)
      QVERIFY(packages.value->at(i - 1).position() <= packages.value->at(i).position());
    QCOMPARE(packages.value->first().kind(), std::string("base"));
  }

  // Two kinds of mistake: an id the catalogue does not have, tried both as base and as add-on, and
  // a known id used in the wrong place. In the add-on rows the base is valid, so the refusal can
  // only come from the add-on.
  void writesRefusedWithTheirReasons_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("addons");
    QTest::addColumn<int>("reason");
    QTest::newRow("unknown base") << "base.platinum" << QStringList{}
                                  << int(pb::ERROR_REASON_UNKNOWN_PACKAGE);
    QTest::newRow("unknown add-on") << "base.family" << QStringList{"addon.golf"}
                                    << int(pb::ERROR_REASON_UNKNOWN_PACKAGE);
    QTest::newRow("add-on as base") << "addon.sports" << QStringList{} << int(pb::ERROR_REASON_ADDON_AS_BASE);
    QTest::newRow("base as add-on") << "base.family" << QStringList{"base.premium"}
                                    << int(pb::ERROR_REASON_BASE_AS_ADDON);
  }

  // Runs once for each row of the data function. The device's current version is sent, so a
  // refusal cannot be put down to a stale copy.
  void writesRefusedWithTheirReasons() {
    QFETCH(QString, base);
    QFETCH(QStringList, addons);
    QFETCH(int, reason);
    FakeDemo demo(demoB());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device device = deviceOf(demo, "dev_plain");
    const auto answer = setPackage(demo, device, base, addons);
    QCOMPARE(answer.code(), 3);
    QCOMPARE(int(answer.reason()), reason);
    // The store must still hold the version read before the call: a refused write changes nothing.
    QCOMPARE(demo.store.device(QString::fromStdString(device.id()))->version(), device.version());
  }

  // Both writes carry the device's current version, and the package asked for is a valid one, so
  // what is refused is the revoked state itself. Resuming is included to show that a revocation
  // cannot be undone that way.
  void revokedDevicesRefuseEveryWrite() {
    FakeDemo demo(demoB());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device revoked = deviceOf(demo, "dev_revoked");
    QCOMPARE(setPackage(demo, revoked, QStringLiteral("base.family"), {}).reason(),
             pb::ERROR_REASON_REVOKED_DEVICE);
    QCOMPARE(
        call(demo.activation()->resumeDevice(DeviceWriteArgs{.deviceId = QString::fromStdString(revoked.id()),
                                                             .expectedVersion = revoked.version(),
                                                             .reason = {},
                                                             .idempotencyKey = {}}))
            .reason(),
        pb::ERROR_REASON_REVOKED_DEVICE);
  }

  // Roles are checked in both directions: an owner may not write to a device, and the operator's
  // approver may not read the owners' digest. The package write is valid in itself, so the role is
  // what refuses it.
  void ownersNeverOperateDevicesAndOperatorsNeverReachTheOwnersService() {
    FakeDemo demo(demoB());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("cadmo")));
    QCOMPARE(setPackage(demo, deviceOf(demo, "dev_plain"), QStringLiteral("base.family"), {}).code(),
             ApiException::kPermissionDenied);
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("borel")));
    QCOMPARE(call(demo.assurance()->getDigest({})).code(), ApiException::kPermissionDenied);
  }

  // At demo-b the agent revokes directly, and the answer is the device itself. The key rotation is
  // different: it is left as a proposal for someone to decide.
  void stolenRevocationOpensAKeyRotationProposal() {
    FakeDemo demo(demoB());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device device = deviceOf(demo, "dev_sports");
    const auto revoked = call(demo.activation()->revokeDevice(
        RevokeDeviceArgs{.deviceId = QString::fromStdString(device.id()),
                         .expectedVersion = device.version(),
                         .reason = pb::REVOKE_REASON_STOLEN,
                         .reference = QStringLiteral("police report 118/2026"),
                         .idempotencyKey = {}}));
    QVERIFY(revoked.ok());
    QCOMPARE(revoked.value->status(), pb::DEVICE_STATUS_REVOKED);
    QCOMPARE(revoked.value->revoke_reason(), pb::REVOKE_REASON_STOLEN);
    const auto after = call(demo.activation()->listProposals({pb::PROPOSAL_STATE_PROPOSED}));
    // The small world starts without proposals, so the one found here was opened by the
    // revocation.
    QCOMPARE(after.value->proposals_size(), 1);
    const pb::Proposal rotation = after.value->proposals(0);
    QCOMPARE(rotation.action(), std::string("keys.rotate"));
    QCOMPARE(rotation.subject(), device.id());
    // The bundles of the base package and of the add-on.
    QVERIFY(QString::fromStdString(rotation.summary()).contains(QStringLiteral("news")));
    QVERIFY(QString::fromStdString(rotation.summary()).contains(QStringLiteral("sports-live")));

    // Lost is not a key matter.
    const pb::Device other = deviceOf(demo, "dev_plain");
    QVERIFY(
        call(demo.activation()->revokeDevice(RevokeDeviceArgs{.deviceId = QString::fromStdString(other.id()),
                                                              .expectedVersion = other.version(),
                                                              .reason = pb::REVOKE_REASON_LOST,
                                                              .reference = {},
                                                              .idempotencyKey = {}}))
            .ok());
    // Still the one from the stolen device; the second revocation added none.
    QCOMPARE(call(demo.activation()->listProposals({pb::PROPOSAL_STATE_PROPOSED})).value->proposals_size(),
             1);
  }

  // Uses demo-b, where a replacement is carried out at once, and a faulty device, which calls for
  // no key rotation. That is why neither proposal may be present in the answer.
  void replacementPairsTheNewDeviceAndRevokesTheOldOne() {
    FakeDemo demo(demoB());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device old = deviceOf(demo, "dev_sports");
    const auto answer = call(
        demo.activation()->replaceDevice(ReplaceDeviceArgs{.oldDeviceId = QString::fromStdString(old.id()),
                                                           .expectedVersion = old.version(),
                                                           .pairingCode = kOpenCode,
                                                           .reason = pb::REVOKE_REASON_FAULTY,
                                                           .reference = QStringLiteral("RMA-5521"),
                                                           .label = {},
                                                           .idempotencyKey = {}}));
    QVERIFY(answer.ok());
    QVERIFY(!answer.value->has_proposal());
    QVERIFY(!answer.value->has_key_rotation_proposal());
    QCOMPARE(answer.value->old_device().status(), pb::DEVICE_STATUS_REVOKED);
    QCOMPARE(answer.value->old_device().replaced_by(), answer.value->new_device().id());
    QCOMPARE(answer.value->new_device().replaces(), old.id());
    // The request left the label empty, so the new device takes the old one's label. The base
    // package, the one add-on and the account carry over in the same way, though the request has
    // no fields for them.
    QCOMPARE(answer.value->new_device().label(), old.label());
    QCOMPARE(answer.value->new_device().base_package(), old.base_package());
    QCOMPARE(answer.value->new_device().addons_size(), 1);
    QCOMPARE(answer.value->new_device().account_id(), old.account_id());
  }

  // What a direct write checks, carrying out its approved proposal checks too: the version the
  // proposer saw, and the replacement rate.
  void approvedRemovalAndReplacementCheckWhatTheDirectWritesCheck_data() {
    // Each flag sets up one obstacle between proposing and approving. A row whose reason is
    // ERROR_REASON_UNSPECIFIED expects the approval to go through.
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("changedMeanwhile");
    QTest::addColumn<bool>("anotherReplacedFirst");
    QTest::addColumn<int>("reason");
    QTest::newRow("removal, device changed meanwhile")
        << false << true << false << int(pb::ERROR_REASON_STALE_VERSION);
    QTest::newRow("removal as proposed") << false << false << false << int(pb::ERROR_REASON_UNSPECIFIED);
    QTest::newRow("replacement, device changed meanwhile")
        << true << true << false << int(pb::ERROR_REASON_STALE_VERSION);
    QTest::newRow("replacement, the account's third this month approved first")
        << true << false << true << int(pb::ERROR_REASON_REPLACEMENT_VELOCITY);
    QTest::newRow("replacement as proposed") << true << false << false << int(pb::ERROR_REASON_UNSPECIFIED);
  }

  void approvedRemovalAndReplacementCheckWhatTheDirectWritesCheck() {
    QFETCH(bool, replace);
    QFETCH(bool, changedMeanwhile);
    QFETCH(bool, anotherReplacedFirst);
    QFETCH(int, reason);
    // Two boxes of one account, which had two replacements this month already.
    const QString account = QStringLiteral("AUR-100200");
    // The two replacements of the past days exist only as devices with replaces set; the devices
    // they replaced are named but not added. With them the account stands at two: one more
    // approved replacement makes three and is accepted, and a further one would make four and is
    // refused.
    SmallWorld world = FakeDemo::smallWorld();
    for (const char* id : {"dev_box", "dev_other"})
      world.device({.operatorId = QStringLiteral("demo-a"), .id = QLatin1String(id), .account = account});
    for (int i = 0; i < 2; ++i)
      world.device({.operatorId = QStringLiteral("demo-a"),
                    .id = QStringLiteral("dev_swap%1").arg(i),
                    .account = account,
                    .replaces = QStringLiteral("dev_gone%1").arg(i),
                    .pairedDaysAgo = 5 + i});
    // Two codes, because the two proposed replacements each pair a television of their own.
    world.pairing(QStringLiteral("demo-a"), kOpenCode)
        .pairing(QStringLiteral("demo-a"), QStringLiteral("975310"));
    FakeDemo demo(std::move(world));
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("anvik")));
    // QVERIFY returns without a value and cannot be used in a lambda that returns one. A refusal
    // therefore comes back as an empty proposal, and the test checks what it got afterwards.
    auto proposeReplacement = [&demo](const QString& deviceId, const QString& code) {
      const auto answer = call(demo.activation()->replaceDevice(
          ReplaceDeviceArgs{.oldDeviceId = deviceId,
                            .expectedVersion = demo.store.device(deviceId)->version(),
                            .pairingCode = code,
                            .reason = pb::REVOKE_REASON_FAULTY,
                            .reference = {},
                            .label = {},
                            .idempotencyKey = {}}));
      return answer.ok() && answer.value->has_proposal() ? answer.value->proposal() : pb::Proposal();
    };
    const QString box = QStringLiteral("dev_box");
    // Read before proposing and used again for the suspension below. That works because a proposal
    // leaves the device's version alone until it is carried out.
    const qint64 version = demo.store.device(box)->version();
    pb::Proposal proposed;
    if (replace) {
      proposed = proposeReplacement(box, kOpenCode);
    } else {
      const auto answer =
          call(demo.activation()->removeDevice(DeviceWriteArgs{.deviceId = box,
                                                               .expectedVersion = version,
                                                               .reason = QStringLiteral("moved away"),
                                                               .idempotencyKey = {}}));
      QVERIFY(answer.ok());
      proposed = *answer.value;
    }
    QCOMPARE(proposed.state(), pb::PROPOSAL_STATE_PROPOSED);
    // Proposed before either replacement is approved. At this point the account still stands at
    // two, so both are accepted as proposals, and the limit can only show when they are carried
    // out.
    const pb::Proposal other = anotherReplacedFirst
                                   ? proposeReplacement(QStringLiteral("dev_other"), QStringLiteral("975310"))
                                   : pb::Proposal();
    // The proposal was made at version 1. The suspension also names version 1 and moves the box
    // past it, so the approval finds a version the proposer never saw.
    if (changedMeanwhile)
      QVERIFY(call(demo.activation()->suspendDevice(DeviceWriteArgs{.deviceId = box,
                                                                    .expectedVersion = version,
                                                                    .reason = QStringLiteral("overdue"),
                                                                    .idempotencyKey = {}}))
                  .ok());

    // The approver signs in after the agent's work is done, because the calls above go out as
    // whoever is signed in.
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("borel")));
    if (anotherReplacedFirst) QVERIFY(decide(demo, other, true).ok());
    // Taken after the suspension and after the other approval, so the version check at the end
    // measures the refused decision alone.
    const pb::Device before = *demo.store.device(box);
    const auto decided = decide(demo, proposed, true);
    // The expected outcome differs by action: a replacement leaves the old box revoked, a removal
    // leaves it removed.
    if (reason == pb::ERROR_REASON_UNSPECIFIED) {
      QVERIFY2(decided.ok(), decided.error ? decided.error->what() : "no answer");
      QCOMPARE(demo.store.device(box)->status(),
               replace ? pb::DEVICE_STATUS_REVOKED : pb::DEVICE_STATUS_REMOVED);
      return;
    }
    QCOMPARE(int(decided.reason()), reason);
    // Refused: the proposal still waits, and nothing was carried out.
    const auto waiting = call(demo.activation()->listProposals({pb::PROPOSAL_STATE_PROPOSED}));
    // One proposal waits even in the row where another was approved first: that one is decided,
    // and a faulty device opened no key rotation.
    QCOMPARE(waiting.value->proposals_size(), 1);
    QCOMPARE(waiting.value->proposals(0).id(), proposed.id());
    QCOMPARE(demo.store.device(box)->version(), before.version());
  }

  // An approved activation is the direct one carried out later: the same tidying of add-ons and
  // the same refusal while the gateway cannot be asked for the code.
  void approvedActivationIsTheDirectActivation() {
    // The same code is open at both operators, so one set of arguments serves the direct
    // activation and the proposed one, and the two results can be compared.
    SmallWorld world = FakeDemo::smallWorld();
    world.pairing(QStringLiteral("demo-a"), kOpenCode).pairing(QStringLiteral("demo-b"), kOpenCode);
    FakeDemo demo(std::move(world));
    // Untidy on purpose: addon.uhd is given twice and before addon.kids, and the label has spaces
    // around it. Both devices must end up with addon.kids and addon.uhd in that order, and with
    // the label "Den TV".
    const ActivateDeviceArgs args{
        .pairingCode = kOpenCode,
        .basePackage = QStringLiteral("base.family"),
        .addons = {QStringLiteral("addon.uhd"), QStringLiteral("addon.kids"), QStringLiteral("addon.uhd")},
        .label = QStringLiteral("  Den TV  "),
        .accountRef = {},
        .idempotencyKey = {}};
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const auto direct = call(demo.activation()->activateDevice(args));
    QVERIFY(direct.ok() && direct.value->has_device());

    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("anvik")));
    const auto proposed = call(demo.activation()->activateDevice(args));
    QVERIFY(proposed.ok() && proposed.value->has_proposal());
    // While the gateway cannot be asked for the code, both are refused in the same words.
    demo.store.setGatewayOffline(true);
    // Both attempts are made while the gateway is away, one by the agent and one by the approver.
    // It is brought back before the results are compared.
    const auto directAway = call(demo.activation()->activateDevice(args));
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("borel")));
    const auto approvedAway = decide(demo, proposed.value->proposal(), true);
    demo.store.setGatewayOffline(false);
    QCOMPARE(directAway.code(), ApiException::kUnavailable);
    QCOMPARE(directAway.reason(), pb::ERROR_REASON_GATEWAY_UNREACHABLE);
    QCOMPARE(directAway.error->message(),
             QStringLiteral("the gateway 10.41.0.12:8443 cannot be reached to look the pairing code up"));
    QCOMPARE(approvedAway.code(), directAway.code());
    QCOMPARE(approvedAway.reason(), directAway.reason());
    QCOMPARE(approvedAway.error->message(), directAway.error->message());

    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("borel")));
    // The same proposal is approved again, so the failed attempt must have left it waiting and its
    // code still open.
    const auto approved = decide(demo, proposed.value->proposal(), true);
    QVERIFY2(approved.ok(), approved.error ? approved.error->what() : "no answer");
    const pb::Device viaProposal = approved.value->result();
    const pb::Device viaDirect = direct.value->device();
    for (const pb::Device& d : {viaProposal, viaDirect}) {
      QCOMPARE(QList<std::string>(d.addons().begin(), d.addons().end()),
               (QList<std::string>{"addon.kids", "addon.uhd"}));
      QCOMPARE(d.label(), std::string("Den TV"));
    }
    // Looks at the store's record as well as the proposal's result: three add-ons were given, two
    // are kept.
    QCOMPARE(demo.store.device(QString::fromStdString(viaProposal.id()))->addons_size(), 2);
  }

  void frozenServiceRefusesWritesUntilTwoOwnersUnfreeze() {
    FakeDemo demo(demoB());
    // Set up before the freeze, so that it catches the signal the change sends out.
    QSignalSpy changed(&demo.store, &FakeStore::changed);
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("cadmo")));
    const auto proposal = call(demo.assurance()->freeze(QStringLiteral("suspicious activations overnight")));
    QVERIFY(proposal.ok());
    QCOMPARE(proposal.value->action(), std::string("service.freeze"));
    // Proposing a freeze does not freeze anything; that happens when a second owner approves.
    QVERIFY(!demo.store.frozen());
    const QString id = QString::fromStdString(proposal.value->id());
    QCOMPARE(call(demo.assurance()->listOwnerProposals()).value->size(), 1);
    // The proposer is an owner too, so the role would allow the decision. It is refused because it
    // is the proposer's own proposal.
    const auto own = call(demo.assurance()->decideOwnerProposal(id, true, QStringLiteral("go")));
    QCOMPARE(own.code(), ApiException::kPermissionDenied);
    QCOMPARE(own.reason(), pb::ERROR_REASON_SELF_APPROVAL);

    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("dessa")));
    QVERIFY(call(demo.assurance()->decideOwnerProposal(id, true, QStringLiteral("agreed"))).ok());
    QVERIFY(demo.store.frozen());
    QVERIFY(!changed.isEmpty());
    QVERIFY(call(demo.assurance()->getDigest({})).value->frozen());

    // The freeze was agreed by users signed in at demo-a, yet it stops writes at demo-b: it holds
    // for the whole service. Reading a device still works.
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device device = deviceOf(demo, "dev_plain");
    const auto refused = setPackage(demo, device, QStringLiteral("base.family"), {});
    QCOMPARE(refused.code(), ApiException::kFailedPrecondition);
    QCOMPARE(refused.reason(), pb::ERROR_REASON_FROZEN);
    QVERIFY(call(demo.activation()->getDevice(QString::fromStdString(device.id()))).ok());

    // The owners change parts: the one who approved the freeze now proposes to lift it, and the
    // other agrees. Owner proposals must therefore stay open to decisions while the service is
    // frozen, or it could never be unfrozen.
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("dessa")));
    const auto leave = call(demo.assurance()->unfreeze(QStringLiteral("all clear")));
    QVERIFY(leave.ok());
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("cadmo")));
    QVERIFY(call(demo.assurance()->decideOwnerProposal(QString::fromStdString(leave.value->id()), true,
                                                       QStringLiteral("agreed")))
                .ok());
    QVERIFY(!demo.store.frozen());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    // Sends the copy read during the freeze. Its version still fits, which shows that the refused
    // write left the device alone.
    QVERIFY(setPackage(demo, device, QStringLiteral("base.family"), {}).ok());
  }

  void proposalsExpireAfterADay() {
    FakeDemo demo(demoB());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device device = deviceOf(demo, "dev_plain");
    const auto proposal = call(
        demo.activation()->removeDevice(DeviceWriteArgs{.deviceId = QString::fromStdString(device.id()),
                                                        .expectedVersion = device.version(),
                                                        .reason = QStringLiteral("customer moved abroad"),
                                                        .idempotencyKey = {}}));
    QVERIFY(proposal.ok());
    // Sets the clock to the exact expiry time, which already counts as expired. Since the clock is
    // assigned and not advanced, the test does not tick the store, and the decision itself has to
    // notice that the time is up.
    demo.now = FakeStore::fromTs(proposal.value->expires_at());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("borel")));
    QCOMPARE(decide(demo, *proposal.value, true).reason(), pb::ERROR_REASON_INVALID_STATE);
    const auto expired = call(demo.activation()->listProposals({pb::PROPOSAL_STATE_EXPIRED}));
    QCOMPARE(expired.value->proposals_size(), 1);
    QCOMPARE(expired.value->proposals(0).id(), proposal.value->id());
    // The expired removal was never carried out.
    QCOMPARE(demo.store.device(QString::fromStdString(device.id()))->status(), pb::DEVICE_STATUS_ACTIVE);
  }

  void reconciliationFindsTheDriftAndARepairProposalClearsIt() {
    SmallWorld world = FakeDemo::smallWorld();
    // Both devices are synced, so the small world puts them on the gateway too. The edits below
    // touch the gateway's side alone, which is what creates the drift, and they must come before
    // the world is moved into the demo.
    world
        .device({.operatorId = QStringLiteral("demo-a"),
                 .id = QStringLiteral("dev_drift"),
                 .addons = {QStringLiteral("addon.cinema")}})
        .device({.operatorId = QStringLiteral("demo-a"), .id = QStringLiteral("dev_fine")});
    // The gateway lost the add-on of one device and holds one the service never had.
    world.gateway(QStringLiteral("demo-a"))[QStringLiteral("dev_drift")].addons.clear();
    world.gateway(QStringLiteral("demo-a"))
        .insert(QStringLiteral("dev_ghost"), GwDevice{.basePackage = QStringLiteral("base.premium"),
                                                      .addons = {},
                                                      .status = pb::DEVICE_STATUS_ACTIVE});
    FakeDemo demo(std::move(world));
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("cadmo")));
    const auto run = call(demo.assurance()->runReconciliation(true));
    QVERIFY(run.ok());
    QVERIFY(run.value->gateway_reachable());
    // One difference for the lost add-on and one for the unknown device. The service counts
    // dev_drift and dev_fine, two devices; the gateway counts those and dev_ghost, three.
    QCOMPARE(run.value->differences_size(), 2);
    QCOMPARE(run.value->differences(0).device_id(), std::string("dev_drift"));
    QCOMPARE(run.value->differences(0).field(), std::string("addons"));
    QCOMPARE(run.value->differences(0).service_value(), std::string("addon.cinema"));
    QCOMPARE(run.value->differences(1).device_id(), std::string("dev_ghost"));
    QCOMPARE(run.value->differences(1).field(), std::string("presence"));
    QCOMPARE(run.value->service_devices(), 2);
    QCOMPARE(run.value->gateway_devices(), 3);
    QVERIFY(run.value->has_repair_proposal());
    const auto digest = call(demo.assurance()->getDigest({}));
    // The digest covers both operators whichever one the owner signed in with; demo-a comes first.
    QCOMPARE(digest.value->operators_size(), 2);
    QCOMPARE(digest.value->operators(0).differences_size(), 2);
    QVERIFY(digest.value->chain_verdict().ok());

    // The owner finds the drift, but the repair is a proposal that the operator's approver
    // decides.
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("borel")));
    QVERIFY(decide(demo, run.value->repair_proposal(), true).ok());
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("cadmo")));
    const auto again = call(demo.assurance()->runReconciliation(false));
    QCOMPARE(again.value->differences_size(), 0);
    QVERIFY(!again.value->has_repair_proposal());
    const auto runs = call(demo.assurance()->listReconciliations());
    QCOMPARE(runs.value->runs_size(), 2);
    // Runs are listed newest first, so the second run is at 0 and the first at 1. The first keeps
    // its differences as a record, and the approved repair marks them as repaired.
    QCOMPARE(runs.value->runs(0).id(), again.value->id());
    for (const pb::Difference& d : runs.value->runs(1).differences()) QVERIFY(d.repaired());
  }

  // Being unreachable is part of the answer here, not an error: the calls still return a value,
  // with the flag cleared and the gateway's texts empty.
  void unreachableGatewayShowsInTheOwnersViews() {
    FakeDemo demo(demoB());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("cadmo")));
    const auto live = call(demo.assurance()->readGateway());
    QVERIFY(live.value->reachable());
    QVERIFY(QString::fromStdString(live.value->devices_json()).startsWith(QStringLiteral("{\"count\":")));
    demo.store.setGatewayOffline(true);
    const auto away = call(demo.assurance()->readGateway());
    QVERIFY(!away.value->reachable());
    QVERIFY(away.value->status_json().empty() && away.value->devices_json().empty() &&
            away.value->licences_json().empty());
    const auto run = call(demo.assurance()->runReconciliation(false));
    QVERIFY(!run.value->gateway_reachable());
    // Index 1 is demo-b, the second operator of the digest.
    QVERIFY(!call(demo.assurance()->getDigest({})).value->operators(1).relay_connected());
  }

  // Two different refusals: the first date is in the wrong form, the second is well formed but
  // lies after the demo's day. The day before the demo's clock is answered.
  void digestRefusesAMalformedOrFutureDate() {
    FakeDemo demo(demoB());
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("dessa")));
    QCOMPARE(call(demo.assurance()->getDigest(QStringLiteral("02/03/2026"))).code(), 3);
    QCOMPARE(call(demo.assurance()->getDigest(QStringLiteral("2099-01-01"))).code(), 11);
    const auto yesterday = call(demo.assurance()->getDigest(QStringLiteral("2026-03-01")));
    QVERIFY(yesterday.ok());
    // The digest of a past day cannot point beyond the journal's present head.
    QVERIFY(yesterday.value->chain().seq() <= demo.store.journal().headSeq());
  }

  void pairingIsWithdrawnAfterFiveFailedTries() {
    FakeDemo demo(demoB());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    // The code is right and the package is wrong, so each try reaches the pairing and fails on the
    // package.
    ActivateDeviceArgs args{.pairingCode = kOpenCode,
                            .basePackage = QStringLiteral("addon.sports"),
                            .addons = {},
                            .label = QStringLiteral("Office TV"),
                            .accountRef = {},
                            .idempotencyKey = {}};
    // The fifth try is still answered with the package's reason. The sixth, made with a different
    // package, finds the code gone, so the limit counts failed tries and not just wrong codes.
    for (int i = 0; i < 5; ++i)
      QCOMPARE(call(demo.activation()->activateDevice(args)).reason(), pb::ERROR_REASON_ADDON_AS_BASE);
    args.basePackage = QStringLiteral("base.essential");
    QCOMPARE(call(demo.activation()->activateDevice(args)).reason(), pb::ERROR_REASON_NO_SUCH_PAIRING);
  }

  void journalRowsOfAWriteCarryTheRequestAndChainOn() {
    FakeDemo demo(demoB());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device device = deviceOf(demo, "dev_plain");
    const auto answer =
        setPackage(demo, device, QStringLiteral("base.premium"), {QStringLiteral("addon.uhd")});
    QVERIFY(answer.ok());
    const auto rows = call(demo.activation()->listJournal(QString::fromStdString(device.id())));
    // The row the small world wrote when it paired the device, and the one of this write, newest
    // first.
    QCOMPARE(rows.value->entries_size(), 2);
    const pb::JournalEntry& row = rows.value->entries(0);
    QCOMPARE(row.action(), std::string("device.set_package"));
    QCOMPARE(row.actor(), std::string("anvik"));
    // The same request id in the answer and in the row lets a write be traced from a screen to the
    // journal.
    QCOMPARE(row.request_id(), answer.value->meta().request_id());
    QCOMPARE(row.remote_addr(), std::string("10.8.3.21"));
    QCOMPARE(row.seq(), rows.value->head_seq());
    // The chain runs through the whole journal, not through one device's rows. The row before this
    // one belongs to another device, since the small world journaled dev_sports and dev_revoked
    // after dev_plain.
    QCOMPARE(row.prev_hash(), demo.store.journal().row(row.seq() - 1)->hash());
    // Computes the hash again from the row as it was returned, so a field altered or dropped on
    // the way out would show.
    QCOMPARE(QString::fromStdString(row.hash()), FakeJournal::hashOf(row));
    QVERIFY(QString::fromStdString(row.after_json()).contains(QStringLiteral("addon.uhd")));
  }

  void theAgentProposesRemovalsNowAndThenOnlyWithActivity_data() {
    QTest::addColumn<bool>("activity");
    QTest::addColumn<int>("proposals");
    QTest::newRow("activity off") << false << 0;
    // Each removable device once: the suspended and the dormant one, never the active one.
    QTest::newRow("activity on") << true << 2;
  }
  void theAgentProposesRemovalsNowAndThenOnlyWithActivity() {
    QFETCH(bool, activity);
    QFETCH(int, proposals);
    // Adds the two devices that may be removed to the two active ones and the revoked one of
    // demoB().
    SmallWorld world = demoB();
    world.device({.id = QStringLiteral("dev_suspended"), .status = pb::DEVICE_STATUS_SUSPENDED})
        .device({.id = QStringLiteral("dev_dormant"), .status = pb::DEVICE_STATUS_DORMANT});
    FakeDemo demo({.world = std::move(world.world), .simulateActivity = activity});
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("borel")));
    // Forty steps of 30 seconds make 20 minutes. The store ticks once per step, so one jump of the
    // same length would give it a single tick. Proposals last a day, so none made here expires
    // during the loop.
    for (int i = 0; i < 40; ++i) demo.advance(30 * 1000);
    const auto waiting = call(demo.activation()->listProposals({pb::PROPOSAL_STATE_PROPOSED}));
    QVERIFY(waiting.ok());
    QCOMPARE(waiting.value->proposals_size(), proposals);
    QSet<std::string> subjects;
    for (const pb::Proposal& p : waiting.value->proposals()) {
      QCOMPARE(p.action(), std::string("device.remove"));
      // The approver is the one signed in, yet the agent is the proposer: the simulated activity
      // makes these proposals, not the session's user.
      QCOMPARE(p.proposer(), std::string("anvik"));
      subjects.insert(p.subject());
    }
    if (proposals == 0) return;
    QCOMPARE(subjects, (QSet<std::string>{"dev_suspended", "dev_dormant"}));
    // The approver's approval carries the removal out.
    const pb::Proposal first = waiting.value->proposals(0);
    QVERIFY(decide(demo, first, true).ok());
    QCOMPARE(demo.store.device(QString::fromStdString(first.subject()))->status(), pb::DEVICE_STATUS_REMOVED);
  }

  void televisionsShowNewCodesNowAndThenAndExpiredOnesGo() {
    // A code lasts 600 seconds. The three have been on screen for 60, 300 and 500 seconds, so they
    // have 540, 300 and 100 left.
    SmallWorld world = demoB();
    world.pairing(QStringLiteral("demo-b"), QStringLiteral("111111"), 300)
        .pairing(QStringLiteral("demo-b"), QStringLiteral("222222"), 500);
    FakeDemo demo({.world = std::move(world.world), .simulateActivity = true});
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    // Leaves out pairings that a device has already completed, which the service may still list.
    auto pendingCodes = [&demo] {
      QSet<std::string> codes;
      const auto answer = call(demo.activation()->listPendingPairings());
      for (const pb::PendingPairing& p : answer.value->pairings())
        if (p.completed_device_id().empty()) codes.insert(p.code());
      return codes;
    };
    const QSet<std::string> first = pendingCodes();
    QCOMPARE(first, (QSet<std::string>{kOpenCode.toStdString(), "111111", "222222"}));
    const qint64 events = demo.store.eventSeq();
    // 24 steps of 30 seconds make 720 seconds, longer than the 540 the youngest of the first codes
    // had left. Whatever is pending afterwards must have appeared in the meantime.
    for (int i = 0; i < 24; ++i) demo.advance(30 * 1000);
    const QSet<std::string> later = pendingCodes();
    QVERIFY(!later.isEmpty());
    QVERIFY(!later.intersects(first));  // ten minutes on, the first codes are gone
    QVERIFY(demo.store.eventSeq() > events);
    QCOMPARE(demo.store.eventHistory().last().kind(), std::string("device.seen"));

    // While the gateway is away the list is what it was when it left.
    demo.store.setGatewayOffline(true);
    // Another 360 seconds of ticks with the gateway away: no code may be added and none may expire
    // from the list.
    for (int i = 0; i < 12; ++i) demo.advance(30 * 1000);
    QCOMPARE(pendingCodes(), later);
  }

  void productTimersSyncPushesByThemselves() {
    // Puts the parts together without FakeDemo, whose store has no timers and waits for the test
    // to tick it. The session and the store are declared before the backend, which is given
    // pointers to both, so they outlive it.
    Session session;
    // With autoTick on and a sync delay of 20 milliseconds, the push has to finish while the test
    // merely runs the event loop.
    FakeStore store(FakeStoreOptions{.clock = {},
                                     .autoTick = true,
                                     .simulateActivity = false,
                                     .syncDelay = std::chrono::milliseconds(20),
                                     .seed = 7,
                                     .world = demoB().world});
    FakeBackend backend(
        FakeBackend::Options{.session = &session, .store = &store, .latency = std::chrono::milliseconds(5)});
    session.setAuth(backend.auth());
    const auto login = call(backend.auth()->login(LoginRequest{.operatorId = QStringLiteral("demo-b"),
                                                               .user = QStringLiteral("anvik"),
                                                               .password = QStringLiteral("pw"),
                                                               .totp = QStringLiteral("123456")}));
    QVERIFY(login.ok());
    session.signIn(*login.value);
    const pb::Device device = *store.device(QStringLiteral("dev_plain"));
    const auto suspended = call(
        backend.activation()->suspendDevice(DeviceWriteArgs{.deviceId = QString::fromStdString(device.id()),
                                                            .expectedVersion = device.version(),
                                                            .reason = QStringLiteral("overdue"),
                                                            .idempotencyKey = {}}));
    QVERIFY(suspended.ok());
    // Checked on the answer and not on the store, where the sync may already have run by now.
    QCOMPARE(suspended.value->push().state(), pb::PUSH_STATE_PENDING);
    // Keeps the event loop running until the state changes or the wait times out, which gives the
    // store's timers their chance to fire. A plain comparison would look too early.
    QTRY_COMPARE(store.device(QString::fromStdString(device.id()))->push().state(), pb::PUSH_STATE_SYNCED);
    // Synced has to mean that the gateway really holds the new status, so the gateway's own view
    // is read as well.
    QCOMPARE(store.gatewayView(QStringLiteral("demo-b")).value(QString::fromStdString(device.id())).status,
             pb::DEVICE_STATUS_SUSPENDED);
  }
};

// The tests need an event loop for their calls and timers but no windows, so a core application is
// enough. The moc file is included below because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(FakeStoreTest)
#include "fake_store_test.moc"
