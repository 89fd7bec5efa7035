/*
 * Exercises the fake backend through its API objects, from sign-in and device activation to
 * proposals, pushes, the journal and event watches. Each test builds its own FakeDemo from a small
 * world, signs in where it needs a session, then checks the answers or looks straight into
 * demo.store. call waits for one answer, while launch leaves several pending together. Tests move
 * time themselves, with demo.advance or by setting demo.now, so pushes and token expiry are met at
 * their exact moment. Watches deliver through the event loop, which is why their events are
 * awaited with QTRY_COMPARE.
 */
#include <QSignalSpy>
#include <QTest>

#include "api/activation_api.h"
#include "api/assurance_api.h"
#include "api/device_watch.h"
#include "fake/fake_demo.h"

namespace pb = varnet::activation::v1;

namespace {

// Each operator with a few active, synced devices and two codes on screen.
SmallWorld smallDemo() {
  SmallWorld world = FakeDemo::smallWorld();
  for (const QString& op : {QStringLiteral("demo-a"), QStringLiteral("demo-b")}) {
    // The operator is part of the id, giving dev_demo-a_1 and dev_demo-b_1, so the two operators'
    // devices do not collide in the one store.
    for (int i = 1; i <= 3; ++i)
      world.device({.operatorId = op, .id = QStringLiteral("dev_%1_%2").arg(op).arg(i)});
    // Both operators get the same two codes, so a test can activate one under either sign-in.
    world.pairing(op, QStringLiteral("135790"), 120).pairing(op, QStringLiteral("246802"), 30);
  }
  return world;
}

// Picks the first code that is neither completed nor expired; one expiring exactly at demo.now is
// passed over. A failed listing also gives no value, so callers check the result before using it.
std::optional<pb::PendingPairing> openPairing(FakeDemo& demo) {
  const auto answer = call(demo.activation()->listPendingPairings());
  if (!answer.ok()) return std::nullopt;
  for (const pb::PendingPairing& p : answer.value->pairings())
    if (p.completed_device_id().empty() && FakeStore::fromTs(p.expires()) > demo.now) return p;
  return std::nullopt;
}

// With no idempotency key, each call made from these arguments is a write of its own. A test that
// repeats a call sets the key itself.
ActivateDeviceArgs activationOf(const pb::PendingPairing& pairing,
                                const QString& label = QStringLiteral("Kitchen TV")) {
  return ActivateDeviceArgs{.pairingCode = QString::fromStdString(pairing.code()),
                            .basePackage = QStringLiteral("base.family"),
                            .addons = {QStringLiteral("addon.sports")},
                            .label = label,
                            .accountRef = {},
                            .idempotencyKey = {}};
}

// The first device of the first page with the given status.
pb::Device firstWith(FakeDemo& demo, pb::DeviceStatus status) {
  const auto page = call(demo.activation()->listDevices({}, {status}));
  // An empty Device, with an empty id and version 0, stands for both a failed call and no match.
  if (!page.ok() || page.value->devices().empty()) return {};
  return page.value->devices(0);
}

// The spy stores each signal's arguments as variants. The first argument is the event, and the
// list keeps the order of arrival.
QList<pb::DeviceEvent> received(const QSignalSpy& spy) {
  QList<pb::DeviceEvent> out;
  for (const QList<QVariant>& args : spy) out.append(args.at(0).value<pb::DeviceEvent>());
  return out;
}

}  // namespace

// This specialises a Qt template, so it has to stand outside the unnamed namespace above.
Q_DECLARE_METATYPE(varnet::activation::v1::DeviceEvent)

class FakeBackendTest final : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the tests, since the spies need the event type registered to store it in a
  // variant.
  void initTestCase() { qRegisterMetaType<pb::DeviceEvent>(); }

  // Follows one activation from the answer to the gateway's own view. The answer comes before the
  // push is made, so the device is active at once while its push is still pending.
  void activationOnDemoBBecomesADeviceSyncedOneSecondLater() {
    FakeDemo demo(smallDemo());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    // Opened at the current sequence number, so nothing older is replayed and the two events
    // counted below come from this activation.
    auto watch = demo.activation()->watchDevices(demo.store.eventSeq());
    QSignalSpy events(watch.get(), &DeviceWatch::received);

    const auto pairing = openPairing(demo);
    QVERIFY(pairing);
    const auto answer = call(demo.activation()->activateDevice(activationOf(*pairing)));
    QVERIFY(answer.ok());
    QVERIFY(answer.value->has_device());
    QVERIFY(!answer.value->has_proposal());
    const QString id = QString::fromStdString(answer.value->device().id());
    QCOMPARE(answer.value->device().push().state(), pb::PUSH_STATE_PENDING);
    QCOMPARE(answer.value->device().status(), pb::DEVICE_STATUS_ACTIVE);

    // The push is due at 1000 ms: at 999 the device must still be pending, and one millisecond
    // more completes it on the first attempt.
    demo.advance(999);
    QCOMPARE(call(demo.activation()->getDevice(id)).value->push().state(), pb::PUSH_STATE_PENDING);
    demo.advance(1);
    const auto synced = call(demo.activation()->getDevice(id));
    QCOMPARE(synced.value->push().state(), pb::PUSH_STATE_SYNCED);
    QCOMPARE(synced.value->push().attempts(), 1);
    QCOMPARE(FakeStore::fromTs(synced.value->push().last_pushed_at()), demo.now);
    // This reads the gateway's side, where the package must have arrived, and not just the push
    // state in the device record.
    QCOMPARE(demo.store.gatewayView(QStringLiteral("demo-b")).value(id).basePackage,
             QStringLiteral("base.family"));

    // One event for the activation and one for the finished push, with neighbouring sequence
    // numbers.
    QTRY_COMPARE(events.size(), 2);
    const QList<pb::DeviceEvent> seen = received(events);
    QCOMPARE(QString::fromStdString(seen.at(0).device().id()), id);
    QCOMPARE(seen.at(1).kind(), std::string("push.synced"));
    QCOMPARE(seen.at(1).seq(), seen.at(0).seq() + 1);
    QCOMPARE(seen.at(1).device().push().state(), pb::PUSH_STATE_SYNCED);

    // The television's code is used up and shows as completed.
    const auto after = call(demo.activation()->listPendingPairings());
    // Stays false if the code has left the listing, so the check needs the code still listed and
    // carrying the new device's id.
    bool completed = false;
    for (const pb::PendingPairing& p : after.value->pairings())
      if (p.code() == pairing->code()) completed = p.completed_device_id() == id.toStdString();
    QVERIFY(completed);
  }

  // On demo-a the same call yields a proposal and no device; the device is reached through the
  // approved proposal's result. The proposal lives in the store, so after signing in as borel on
  // the same FakeDemo the test can decide what anvik proposed.
  void activationOnDemoAIsAProposalThatBorelMayApproveAndAnvikMayNot() {
    FakeDemo demo(smallDemo());
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("anvik")));
    const auto pairing = openPairing(demo);
    QVERIFY(pairing);
    const auto answer =
        call(demo.activation()->activateDevice(activationOf(*pairing, QStringLiteral("Den Shield"))));
    QVERIFY(answer.ok());
    QVERIFY(answer.value->has_proposal());
    QVERIFY(!answer.value->has_device());
    const pb::Proposal proposal = answer.value->proposal();
    QCOMPARE(proposal.state(), pb::PROPOSAL_STATE_PROPOSED);
    QCOMPARE(proposal.proposer(), std::string("anvik"));
    const QString id = QString::fromStdString(proposal.id());

    const auto own = call(demo.activation()->decideProposal(id, true, QStringLiteral("looks fine")));
    QCOMPARE(own.code(), ApiException::kPermissionDenied);
    // The code alone is not enough, since a user without the right role gets the same one; the
    // reason tells the two refusals apart.
    QCOMPARE(own.reason(), pb::ERROR_REASON_SELF_APPROVAL);

    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("borel")));
    const auto approved =
        call(demo.activation()->decideProposal(id, true, QStringLiteral("customer verified")));
    QVERIFY(approved.ok());
    QCOMPARE(approved.value->state(), pb::PROPOSAL_STATE_APPROVED);
    QCOMPARE(approved.value->decider(), std::string("borel"));
    // The result holds the id of the created device, and its label shows that the proposed
    // arguments were the ones carried out.
    const auto device =
        call(demo.activation()->getDevice(QString::fromStdString(approved.value->result().id())));
    QVERIFY(device.ok());
    QCOMPARE(device.value->label(), std::string("Den Shield"));
    QCOMPARE(device.value->status(), pb::DEVICE_STATUS_ACTIVE);

    // Deciding again is refused: it is no longer waiting.
    const auto again = call(demo.activation()->decideProposal(id, false, QStringLiteral("changed my mind")));
    // The refusal concerns the proposal's state and not the user, as borel was allowed to decide
    // it a moment ago. The opposite decision does not reopen it.
    QCOMPARE(again.reason(), pb::ERROR_REASON_INVALID_STATE);
  }

  // borel makes the proposal here, so the refusal of anvik cannot be one of self-approval and must
  // come from the missing role.
  void nonApproverDecisionIsPermissionDenied() {
    FakeDemo demo(smallDemo());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("borel")));
    const pb::Device device = firstWith(demo, pb::DEVICE_STATUS_ACTIVE);
    const auto removal = call(
        demo.activation()->removeDevice(DeviceWriteArgs{.deviceId = QString::fromStdString(device.id()),
                                                        .expectedVersion = device.version(),
                                                        .reason = QStringLiteral("customer moved abroad"),
                                                        .idempotencyKey = {}}));
    QVERIFY(removal.ok());
    QCOMPARE(removal.value->state(), pb::PROPOSAL_STATE_PROPOSED);
    // Removal never acts at once.
    QCOMPARE(call(demo.activation()->getDevice(QString::fromStdString(device.id()))).value->status(),
             pb::DEVICE_STATUS_ACTIVE);

    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const auto refused = call(demo.activation()->decideProposal(QString::fromStdString(removal.value->id()),
                                                                true, QStringLiteral("ok")));
    QCOMPARE(refused.code(), ApiException::kPermissionDenied);
    QVERIFY(refused.reason() != pb::ERROR_REASON_SELF_APPROVAL);
  }

  void staleExpectedVersionIsAbortedWithTheCurrentRecord() {
    FakeDemo demo(smallDemo());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device device = firstWith(demo, pb::DEVICE_STATUS_ACTIVE);
    const QString id = QString::fromStdString(device.id());
    // One below the current version stands for a record read before another write. The refusal
    // brings the current record along, so a caller can show it without a further read.
    const auto stale =
        call(demo.activation()->suspendDevice(DeviceWriteArgs{.deviceId = id,
                                                              .expectedVersion = device.version() - 1,
                                                              .reason = QStringLiteral("overdue"),
                                                              .idempotencyKey = {}}));
    QCOMPARE(stale.code(), ApiException::kAborted);
    QCOMPARE(stale.reason(), pb::ERROR_REASON_STALE_VERSION);
    QVERIFY(stale.error->current().has_value());
    QCOMPARE(stale.error->current()->id(), device.id());
    QCOMPARE(stale.error->current()->version(), device.version());

    // The version first read still fits, which shows that the refused call changed nothing. The
    // accepted one raises it by exactly one.
    const auto fresh =
        call(demo.activation()->suspendDevice(DeviceWriteArgs{.deviceId = id,
                                                              .expectedVersion = device.version(),
                                                              .reason = QStringLiteral("overdue"),
                                                              .idempotencyKey = {}}));
    QVERIFY(fresh.ok());
    QCOMPARE(fresh.value->version(), device.version() + 1);
    QCOMPARE(fresh.value->status(), pb::DEVICE_STATUS_SUSPENDED);
  }

  void repeatedIdempotencyKeyReturnsTheSameAnswer() {
    FakeDemo demo(smallDemo());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const auto pairing = openPairing(demo);
    QVERIFY(pairing);
    ActivateDeviceArgs args = activationOf(*pairing);
    args.idempotencyKey = QStringLiteral("7c0e2f2e-4a52-4b8e-9a57-3b1a3f1f6d11");
    const auto first = call(demo.activation()->activateDevice(args));
    QVERIFY(first.ok());
    // Taken after the first call, so an unchanged number shows that the repeat emitted no event.
    // The equal request id shows that the first answer came back, not a new one about the same
    // device.
    const qint64 events = demo.store.eventSeq();
    const auto second = call(demo.activation()->activateDevice(args));
    QVERIFY(second.ok());
    QCOMPARE(second.value->device().id(), first.value->device().id());
    QCOMPARE(second.value->meta().request_id(), first.value->meta().request_id());
    QCOMPARE(demo.store.eventSeq(), events);

    // A key stands for one exact request: the same key with another label is refused, neither
    // replayed nor carried out.
    args.label = QStringLiteral("Another label");
    const auto conflict = call(demo.activation()->activateDevice(args));
    QCOMPARE(conflict.reason(), pb::ERROR_REASON_IDEMPOTENCY_CONFLICT);

    // Without a key every call is a write of its own: the code is used up now.
    args.idempotencyKey.clear();
    // With the first label restored, the arguments equal those of the first call, so only the
    // missing key separates the replayed answer from this refusal.
    args.label = QStringLiteral("Kitchen TV");
    QCOMPARE(call(demo.activation()->activateDevice(args)).reason(), pb::ERROR_REASON_ALREADY_PAIRED);
  }

  void chainVerifiesAndReportsTheFirstRewrittenRow() {
    FakeDemo demo(smallDemo());
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("cadmo")));
    // With no expected hash and 0 as the second argument, the whole chain is checked.
    const auto whole = call(demo.assurance()->verifyJournalChain({}, 0));
    QVERIFY(whole.ok());
    QVERIFY(whole.value->ok());
    const qint64 head = demo.store.journal().headSeq();
    // At least six rows put head / 2 at 3 or higher, so the row rewritten below has rows both
    // before and after it.
    QVERIFY(head >= 6);
    QCOMPARE(whole.value->head().seq(), head);
    QCOMPARE(whole.value->head().hash(), demo.store.journal().head()->hash());

    const qint64 row = head / 2;
    const QString held = QString::fromStdString(demo.store.journal().row(row)->hash()).left(12);
    // The first 12 characters are enough for a match and their case does not matter. The second
    // argument names the row whose hash is compared.
    QVERIFY(call(demo.assurance()->verifyJournalChain(held.toUpper(), row)).value->expected_hash_matches());
    QVERIFY(!call(demo.assurance()->verifyJournalChain(QStringLiteral("00ff00ff"), row))
                 .value->expected_hash_matches());

    // editableRow reaches the stored row itself. Changing the reason leaves the recorded hash as
    // it was, so computing it again gives a different value. With a head of 6, the row reported as
    // broken would be 3.
    demo.store.journal().editableRow(row)->set_reason("nothing happened here");
    const auto broken = call(demo.assurance()->verifyJournalChain({}, 0));
    QVERIFY(!broken.value->ok());
    QCOMPARE(broken.value->first_broken_seq(), row);
    // The rows after it still link to the hash it recorded: only the rewritten row fails.
    QVERIFY(call(demo.assurance()->verifyJournalChain({}, row + 1)).value->ok());
    // No row exists past the head, so starting there is an error and not an empty chain that
    // verifies.
    QCOMPARE(call(demo.assurance()->verifyJournalChain({}, head + 1)).code(), 11);
  }

  // Writes to existing devices are accepted while the gateway is away, but their pushes fail once
  // and then rest until it returns. An activation is refused during the call itself.
  void gatewayOfflineAndBackSyncsThePendingPushes() {
    FakeDemo demo(smallDemo());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const auto page = call(demo.activation()->listDevices({}, {pb::DEVICE_STATUS_ACTIVE}));
    // These copies keep the version and attempt count from before the outage. Each device is
    // written once, so its copied version is still current then, and the later checks count
    // attempts from these values.
    QList<pb::Device> chosen;
    for (const pb::Device& d : page.value->devices())
      if (d.push().state() == pb::PUSH_STATE_SYNCED && chosen.size() < 3) chosen.append(d);
    QCOMPARE(chosen.size(), 3);

    demo.store.setGatewayOffline(true);
    const auto stale = call(demo.activation()->listPendingPairings());
    QVERIFY(!stale.value->gateway_reachable());
    const auto pairing = stale.value->pairings(stale.value->pairings_size() - 1);
    QCOMPARE(call(demo.activation()->activateDevice(activationOf(pairing))).reason(),
             pb::ERROR_REASON_GATEWAY_UNREACHABLE);

    // Two writes while the gateway is away, and a revocation.
    auto suspend = [&](const pb::Device& d) {
      return call(demo.activation()->suspendDevice(DeviceWriteArgs{.deviceId = QString::fromStdString(d.id()),
                                                                   .expectedVersion = d.version(),
                                                                   .reason = QStringLiteral("travelling"),
                                                                   .idempotencyKey = {}}));
    };
    QVERIFY(suspend(chosen.at(0)).ok());
    QVERIFY(suspend(chosen.at(1)).ok());
    QVERIFY(call(demo.activation()->revokeDevice(
                     RevokeDeviceArgs{.deviceId = QString::fromStdString(chosen.at(2).id()),
                                      .expectedVersion = chosen.at(2).version(),
                                      .reason = pb::REVOKE_REASON_LOST,
                                      .reference = QStringLiteral("TCK-1"),
                                      .idempotencyKey = {}}))
                .ok());
    demo.advance(1000);
    // All three pushes came due after one second and failed, the revoked device's included: one
    // attempt more, still pending, with the dial error recorded.
    for (const pb::Device& d : chosen) {
      const pb::Device now = *demo.store.device(QString::fromStdString(d.id()));
      QCOMPARE(now.push().state(), pb::PUSH_STATE_PENDING);
      QCOMPARE(now.push().attempts(), d.push().attempts() + 1);
      QCOMPARE(now.push().last_error(), std::string("dial tcp 10.42.0.12:8443: connection refused"));
    }
    // No event may follow this one until the gateway is back, which makes it the mark for counting
    // what the reconnection brings about.
    const qint64 afterRetry = demo.store.eventSeq();
    QCOMPARE(demo.store.eventHistory().last().kind(), std::string("push.retry"));
    demo.advance(5000);
    QCOMPARE(demo.store.eventSeq(), afterRetry);  // a retry schedules nothing further

    demo.store.setGatewayOffline(false);
    QVERIFY(call(demo.activation()->listPendingPairings()).value->gateway_reachable());
    // Going back online does not push at once. The waiting pushes are due one second later, so at
    // 999 ms nothing has been emitted.
    demo.advance(999);
    QCOMPARE(demo.store.eventSeq(), afterRetry);
    demo.advance(1);
    QList<qint64> synced;
    // Events up to afterRetry belong to the outage. What follows must be two push.synced events
    // and nothing else, with neighbouring numbers.
    for (const pb::DeviceEvent& e : demo.store.eventHistory())
      if (e.seq() > afterRetry) {
        QCOMPARE(e.kind(), std::string("push.synced"));
        synced.append(e.seq());
      }
    QCOMPARE(synced.size(), 2);
    for (int i = 1; i < synced.size(); ++i) QCOMPARE(synced.at(i), synced.at(i - 1) + 1);
    for (int i = 0; i < 2; ++i) {
      const pb::Device now = *demo.store.device(QString::fromStdString(chosen.at(i).id()));
      QCOMPARE(now.push().state(), pb::PUSH_STATE_SYNCED);
      // Two more than before the outage, the failed push and the successful one, so a device that
      // started at 1 ends at 3. Success also clears the error text.
      QCOMPARE(now.push().attempts(), chosen.at(i).push().attempts() + 2);
      QVERIFY(now.push().last_error().empty());
    }
    // A revoked device is never brought back to the gateway by the reconnection.
    QCOMPARE(demo.store.device(QString::fromStdString(chosen.at(2).id()))->push().state(),
             pb::PUSH_STATE_PENDING);
  }

  // The history holds 500 events. Neither the world's setup nor the sign-in emits one, so the
  // first event below is number 1, and after the 501st the history runs from 2 to 501.
  void theFiveHundredAndFirstEventPushesTheFirstOut() {
    FakeDemo demo(smallDemo());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device device = firstWith(demo, pb::DEVICE_STATUS_ACTIVE);
    for (int i = 0; i < 500; ++i) demo.store.emitEvent(QStringLiteral("device.seen"), device);
    QCOMPARE(demo.store.eventHistory().size(), 500);
    QCOMPARE(demo.store.eventHistory().first().seq(), 1);
    demo.store.emitEvent(QStringLiteral("device.seen"), device);
    QCOMPARE(demo.store.eventHistory().size(), 500);
    QCOMPARE(demo.store.eventHistory().first().seq(), 2);
    QCOMPARE(demo.store.eventHistory().last().seq(), 501);

    // Asking from 0 reaches further back than the history, so the replay starts at number 2. The
    // spy is attached after the watch is opened and still has to catch all 500, so the replay may
    // not be emitted inside watchDevices.
    auto watch = demo.activation()->watchDevices(0);
    QSignalSpy events(watch.get(), &DeviceWatch::received);
    QTRY_COMPARE(events.size(), 500);
    QCOMPARE(received(events).first().seq(), 2);
  }

  void watchReplaysAfterFromSeqThenFollowsLiveEventsOfItsOperator() {
    FakeDemo demo(smallDemo());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device mine = firstWith(demo, pb::DEVICE_STATUS_ACTIVE);
    // The same device under another operator, so only the operator id can decide whether the watch
    // passes its events on.
    pb::Device theirs = mine;
    theirs.set_operator_id("demo-a");
    for (int i = 0; i < 3; ++i) demo.store.emitEvent(QStringLiteral("device.seen"), mine);
    demo.store.emitEvent(QStringLiteral("device.seen"), theirs);

    // Numbers 1 to 3 are mine and 4 is theirs; once the watch is open, 5 is mine and 6 theirs.
    // From 1 means after 1, so the replay gives 2 and 3 and the live part gives 5. Both operators
    // share one sequence, which leaves gaps in what a watch sees.
    auto watch = demo.activation()->watchDevices(1);
    QSignalSpy events(watch.get(), &DeviceWatch::received);
    demo.store.emitEvent(QStringLiteral("device.seen"), mine);
    demo.store.emitEvent(QStringLiteral("device.seen"), theirs);
    QTRY_COMPARE(events.size(), 3);
    QList<qint64> seqs;
    for (const pb::DeviceEvent& e : received(events)) seqs.append(e.seq());
    QCOMPARE(seqs, (QList<qint64>{2, 3, 5}));

    watch->cancel();
    // A second watch, still open, marks when the event has been handed to every watch.
    auto marker = demo.activation()->watchDevices(demo.store.eventSeq());
    QSignalSpy marked(marker.get(), &DeviceWatch::received);
    demo.store.emitEvent(QStringLiteral("device.seen"), mine);
    QTRY_COMPARE(marked.size(), 1);
    // Had the cancelled watch still been listening, the last event would have made this 4.
    QCOMPARE(events.size(), 3);
  }

  // Each row has one bad value beside otherwise acceptable ones, so the message shows which check
  // refused it. An unknown user and an empty password share a message, which does not reveal
  // whether the user exists.
  void signInRefusals_data() {
    QTest::addColumn<QString>("operatorId");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("totp");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown operator") << "demo-z"
                                      << "anvik"
                                      << "pw"
                                      << "123456"
                                      << "unknown operator \"demo-z\"";
    QTest::newRow("unknown user") << "demo-a"
                                  << "mallory"
                                  << "pw"
                                  << "123456"
                                  << "invalid user or password";
    QTest::newRow("empty password") << "demo-a"
                                    << "anvik"
                                    << ""
                                    << "123456"
                                    << "invalid user or password";
    QTest::newRow("five digits") << "demo-a"
                                 << "anvik"
                                 << "pw"
                                 << "12345"
                                 << "invalid one-time code";
    QTest::newRow("letter in code") << "demo-a"
                                    << "anvik"
                                    << "pw"
                                    << "12a456"
                                    << "invalid one-time code";
  }

  void signInRefusals() {
    QFETCH(QString, operatorId);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, totp);
    QFETCH(QString, message);
    FakeDemo demo(smallDemo());
    const auto answer = call(demo.backend.auth()->login(
        LoginRequest{.operatorId = operatorId, .user = user, .password = password, .totp = totp}));
    QCOMPARE(answer.code(), ApiException::kUnauthenticated);
    QCOMPARE(answer.error->message(), message);
  }

  void signInGivesTheUsersRoleAndAFifteenMinuteToken() {
    FakeDemo demo(smallDemo());
    // A single space and 000000 are accepted: the password only has to be non-empty and the code
    // to be six digits.
    const auto answer = call(demo.backend.auth()->login(LoginRequest{.operatorId = QStringLiteral("demo-a"),
                                                                     .user = QStringLiteral("dessa"),
                                                                     .password = QStringLiteral(" "),
                                                                     .totp = QStringLiteral("000000")}));
    QVERIFY(answer.ok());
    QCOMPARE(answer.value->role, QStringLiteral("witness"));
    QCOMPARE(answer.value->operatorName, QStringLiteral("Aurora Cable"));
    QCOMPARE(answer.value->expiresAt, demo.now.addSecs(15 * 60));
    QCOMPARE(demo.store.lookupToken(answer.value->accessToken).status, FakeTokens::Status::Valid);

    // The refresh drops the old access token from the store although its fifteen minutes are not
    // over.
    const auto renewed = call(demo.backend.auth()->refresh(*answer.value));
    QVERIFY(renewed.ok());
    QVERIFY(renewed.value->accessToken != answer.value->accessToken);
    QCOMPARE(demo.store.lookupToken(answer.value->accessToken).status, FakeTokens::Status::Unknown);
    // A refresh token is good for one refresh.
    QCOMPARE(call(demo.backend.auth()->refresh(*answer.value)).code(), ApiException::kUnauthenticated);
    // The clock has not moved since the refresh, so this is exactly the end of the renewed token's
    // life, and that moment already counts as expired. An expired token still names its user.
    demo.now = demo.now.addSecs(15 * 60);
    QCOMPARE(demo.store.lookupToken(renewed.value->accessToken).status, FakeTokens::Status::Expired);
    QCOMPARE(demo.store.lookupToken(renewed.value->accessToken).actor.subject, QStringLiteral("dessa"));
  }

  // Three calls with a token past its fifteen minutes: one refresh serves them all.
  void expiredAccessTokenIsRefreshedOnceForEveryCallThatNeedsIt() {
    FakeDemo demo(smallDemo());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const QString first = demo.session.state()->accessToken;
    // That is 960 seconds, past the 900 the token lives. The session's clock moves along, so the
    // session sees the expiry itself.
    demo.now = demo.now.addSecs(16 * 60);
    QCOMPARE(demo.store.lookupToken(first).status, FakeTokens::Status::Expired);

    // launch does not wait, so all three calls find the expired token before a refresh is done.
    // With call they would run one after another, and the later two would simply find a fresh
    // token.
    const auto packages = launch(demo.activation()->listPackages());
    const auto devices = launch(demo.activation()->listDevices({}, {}));
    const auto pairings = launch(demo.activation()->listPendingPairings());
    QTRY_VERIFY(packages->done && devices->done && pairings->done);
    QVERIFY(packages->ok() && devices->ok() && pairings->ok());
    QCOMPARE(demo.auth.refreshes, 1);
    const QString renewed = demo.session.state()->accessToken;
    QVERIFY(renewed != first);
    QCOMPARE(demo.store.lookupToken(renewed).status, FakeTokens::Status::Valid);
    QCOMPARE(demo.store.lookupToken(first).status, FakeTokens::Status::Unknown);
  }

  // The store's clock passes the token's life while the console's does not: the store refuses the
  // token, one forced refresh follows, and the write goes through once, under its key.
  void tokenTheStoreRefusesIsRefreshedByForceAndTheCallMadeAgain() {
    FakeDemo demo(smallDemo());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device device = firstWith(demo, pb::DEVICE_STATUS_ACTIVE);
    const QDateTime consoleTime = demo.now;
    // The time is captured by value before demo.now moves. The session goes on seeing 900 seconds
    // left and sends the old token, while the store is 960 seconds on and refuses it.
    demo.session.setClock([consoleTime] { return consoleTime; });
    demo.now = demo.now.addSecs(16 * 60);

    const DeviceWriteArgs args{.deviceId = QString::fromStdString(device.id()),
                               .expectedVersion = device.version(),
                               .reason = QStringLiteral("after expiry"),
                               .idempotencyKey = QStringLiteral("0f4b7a0e-5a7c-4c1e-9d59-3f0e8b1d2c77")};
    const auto suspended = call(demo.activation()->suspendDevice(args));
    QVERIFY(suspended.ok());
    // Exactly one version more, so the refused attempt wrote nothing and the second one wrote
    // once.
    QCOMPARE(suspended.value->version(), device.version() + 1);
    QCOMPARE(demo.auth.refreshes, 1);
    QVERIFY(demo.session.isSignedIn());
    // The same key again is the same write: answered as before.
    const auto repeated = call(demo.activation()->suspendDevice(args));
    QVERIFY(repeated.ok());
    QCOMPARE(repeated.value->version(), suspended.value->version());
    QCOMPARE(demo.auth.refreshes, 1);
  }

  // Signing out revokes the session's tokens at the store. Used again, the access token is refused,
  // a watch with it fails as unauthenticated, and a call's forced refresh is refused too, which
  // ends the session.
  void loggedOutTokenIsRefusedAndTheSessionEnds() {
    FakeDemo demo(smallDemo());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    // Copied before signOut, which leaves the session without a state to read.
    const SessionState old = *demo.session.state();
    demo.session.signOut();
    QTRY_COMPARE(demo.store.lookupToken(old.accessToken).status, FakeTokens::Status::Unknown);
    // Puts the revoked tokens back into the session. Their expiry is still ahead, so the session
    // has no cause to refresh before sending them.
    demo.session.signIn(old);

    auto watch = demo.activation()->watchDevices(0);
    std::optional<int> watchCode;
    connect(watch.get(), &DeviceWatch::failed, this,
            [&watchCode](const ApiException& e) { watchCode = e.code(); });
    QTRY_VERIFY(watchCode.has_value());
    QCOMPARE(*watchCode, ApiException::kUnauthenticated);
    // A refused watch only reports its failure: no refresh is tried and the session stays, in
    // contrast to the call that follows.
    QVERIFY(demo.session.isSignedIn());
    QCOMPARE(demo.auth.refreshes, 0);

    const auto refused = call(demo.activation()->listPackages());
    // The caller gets kUnavailable and a prefixed message, not an unauthenticated error, so the
    // end of the session has to be read from the session and not from this code.
    QCOMPARE(refused.code(), ApiException::kUnavailable);
    QVERIFY(refused.error->message().startsWith(QStringLiteral("Error making call: ")));
    QCOMPARE(demo.auth.refreshes, 1);
    QVERIFY(!demo.session.isSignedIn());
    QCOMPARE(demo.session.message(),
             std::optional<QString>(QString::fromLatin1(Session::kSessionEndedMessage)));
  }

  // Nobody has signed in. A call reports this in its answer, whereas the watch is still returned
  // and reports it later through failed.
  void callsWithoutASessionAreUnauthenticated() {
    FakeDemo demo(smallDemo());
    QCOMPARE(call(demo.activation()->listPackages()).code(), ApiException::kUnauthenticated);
    auto watch = demo.activation()->watchDevices(0);
    QSignalSpy failed(watch.get(), &DeviceWatch::failed);
    QTRY_COMPARE(failed.size(), 1);
  }
};

QTEST_GUILESS_MAIN(FakeBackendTest)
#include "fake_backend_test.moc"
