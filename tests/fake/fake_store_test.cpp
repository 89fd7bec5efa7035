#include <QSignalSpy>
#include <QTest>

#include <google/protobuf/util/json_util.h>

#include "api/activation_api.h"
#include "api/assurance_api.h"
#include "fake/fake_demo.h"

namespace pb = varnet::activation::v1;

namespace {

pb::Device firstWith(FakeDemo& demo, pb::DeviceStatus status) {
  const auto page = call(demo.activation()->listDevices({}, {status}));
  if (!page.ok() || page.value->devices().empty()) return {};
  return page.value->devices(0);
}

Outcome<pb::SetPackageResponse> setPackage(FakeDemo& demo, const pb::Device& device, const QString& base,
                                           const QStringList& addons) {
  return call(demo.activation()->setPackage(SetPackageArgs{.deviceId = QString::fromStdString(device.id()),
                                                           .expectedVersion = device.version(),
                                                           .basePackage = base,
                                                           .addons = addons,
                                                           .reason = QStringLiteral("customer asked"),
                                                           .idempotencyKey = {}}));
}

Outcome<pb::Proposal> decide(FakeDemo& demo, const pb::Proposal& proposal, bool approve) {
  return call(demo.activation()->decideProposal(QString::fromStdString(proposal.id()), approve,
                                                QStringLiteral("checked with the customer")));
}

}  // namespace

// The demo service's own rules, driven through the service interfaces as the screens drive them.
class FakeStoreTest final : public QObject {
  Q_OBJECT

 private slots:
  void seedCoversEveryStatusPushStateAndLatencyClass() {
    FakeDemo demo;
    for (const QString& op : {QStringLiteral("demo-a"), QStringLiteral("demo-b")}) {
      QVERIFY(demo.signIn(op, QStringLiteral("anvik")));
      QSet<int> statuses, pushes, latencies;
      QSet<std::string> bases;
      const auto catalogue = call(demo.activation()->listPackages());
      for (const pb::Package& p : *catalogue.value)
        if (p.kind() == "base") bases.insert(p.id());
      int total = 0;
      for (pb::DeviceStatus status :
           {pb::DEVICE_STATUS_ACTIVE, pb::DEVICE_STATUS_SUSPENDED, pb::DEVICE_STATUS_DORMANT,
            pb::DEVICE_STATUS_REMOVED, pb::DEVICE_STATUS_REVOKED}) {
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
            QCOMPARE(rows.value->entries_size(), int(d.version()));
            pb::Device journaled;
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
      QCOMPARE(total, 40);
      QCOMPARE(statuses.size(), 5);
      QCOMPARE(pushes.size(), 4);
      QCOMPARE(latencies.size(), 4);
      // The "Current" view: 25 a page, final devices left out.
      const auto current = call(demo.activation()->listDevices({}, {}));
      QCOMPARE(current.value->devices_size(), 25);
      QVERIFY(!current.value->next_page_token().empty());
    }
  }

  void seededProposalsWaitingInDemoACanBeDecidedByTheApprover() {
    FakeDemo demo;
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("borel")));
    const auto waiting = call(demo.activation()->listProposals({pb::PROPOSAL_STATE_PROPOSED}));
    QVERIFY(waiting.value->proposals_size() >= 3);
    QSet<std::string> actions;
    for (const pb::Proposal& p : waiting.value->proposals()) {
      actions.insert(p.action());
      const auto decided = decide(demo, p, true);
      QVERIFY2(decided.ok(), decided.error ? decided.error->what() : "no answer");
      QCOMPARE(decided.value->state(), pb::PROPOSAL_STATE_APPROVED);
    }
    QVERIFY(actions.contains("device.activate") && actions.contains("device.remove"));
    const auto every = call(demo.activation()->listProposals({}));
    QSet<int> states;
    for (const pb::Proposal& p : every.value->proposals()) states.insert(p.state());
    QCOMPARE(states.size(), 3);  // approved, rejected, expired; none left waiting
    QVERIFY(call(demo.assurance()->verifyJournalChain({}, 0)).code() == ApiException::kPermissionDenied);
  }

  void catalogueIsSortedByPosition() {
    FakeDemo demo;
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("anvik")));
    const auto packages = call(demo.activation()->listPackages());
    QVERIFY(packages.value->size() >= 6);
    for (int i = 1; i < packages.value->size(); ++i)
      QVERIFY(packages.value->at(i - 1).position() <= packages.value->at(i).position());
    QCOMPARE(packages.value->first().kind(), std::string("base"));
  }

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

  void writesRefusedWithTheirReasons() {
    QFETCH(QString, base);
    QFETCH(QStringList, addons);
    QFETCH(int, reason);
    FakeDemo demo;
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device device = firstWith(demo, pb::DEVICE_STATUS_ACTIVE);
    const auto answer = setPackage(demo, device, base, addons);
    QCOMPARE(answer.code(), 3);
    QCOMPARE(int(answer.reason()), reason);
    QCOMPARE(demo.store.device(QString::fromStdString(device.id()))->version(), device.version());
  }

  void revokedDevicesRefuseEveryWrite() {
    FakeDemo demo;
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device revoked = firstWith(demo, pb::DEVICE_STATUS_REVOKED);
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

  void ownersNeverOperateDevicesAndOperatorsNeverReachTheOwnersService() {
    FakeDemo demo;
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("cadmo")));
    const pb::Device device = firstWith(demo, pb::DEVICE_STATUS_ACTIVE);
    QCOMPARE(setPackage(demo, device, QStringLiteral("base.family"), {}).code(),
             ApiException::kPermissionDenied);
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("borel")));
    QCOMPARE(call(demo.assurance()->getDigest({})).code(), ApiException::kPermissionDenied);
  }

  void stolenRevocationOpensAKeyRotationProposal() {
    FakeDemo demo;
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device device = firstWith(demo, pb::DEVICE_STATUS_ACTIVE);
    const auto before = call(demo.activation()->listProposals({pb::PROPOSAL_STATE_PROPOSED}));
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
    QCOMPARE(after.value->proposals_size(), before.value->proposals_size() + 1);
    const pb::Proposal rotation = after.value->proposals(0);
    QCOMPARE(rotation.action(), std::string("keys.rotate"));
    QCOMPARE(rotation.subject(), device.id());
    QVERIFY(QString::fromStdString(rotation.summary()).contains(QStringLiteral("news")));

    // Lost is not a key matter.
    const pb::Device other = firstWith(demo, pb::DEVICE_STATUS_ACTIVE);
    QVERIFY(
        call(demo.activation()->revokeDevice(RevokeDeviceArgs{.deviceId = QString::fromStdString(other.id()),
                                                              .expectedVersion = other.version(),
                                                              .reason = pb::REVOKE_REASON_LOST,
                                                              .reference = {},
                                                              .idempotencyKey = {}}))
            .ok());
    QCOMPARE(call(demo.activation()->listProposals({pb::PROPOSAL_STATE_PROPOSED})).value->proposals_size(),
             after.value->proposals_size());
  }

  void replacementPairsTheNewDeviceAndRevokesTheOldOne() {
    FakeDemo demo;
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device old = firstWith(demo, pb::DEVICE_STATUS_ACTIVE);
    const auto pairings = call(demo.activation()->listPendingPairings());
    QString code;
    for (const pb::PendingPairing& p : pairings.value->pairings())
      if (p.completed_device_id().empty()) code = QString::fromStdString(p.code());
    const auto answer = call(
        demo.activation()->replaceDevice(ReplaceDeviceArgs{.oldDeviceId = QString::fromStdString(old.id()),
                                                           .expectedVersion = old.version(),
                                                           .pairingCode = code,
                                                           .reason = pb::REVOKE_REASON_FAULTY,
                                                           .reference = QStringLiteral("RMA-5521"),
                                                           .label = {},
                                                           .idempotencyKey = {}}));
    QVERIFY(answer.ok());
    QVERIFY(!answer.value->has_proposal());
    QCOMPARE(answer.value->old_device().status(), pb::DEVICE_STATUS_REVOKED);
    QCOMPARE(answer.value->old_device().replaced_by(), answer.value->new_device().id());
    QCOMPARE(answer.value->new_device().replaces(), old.id());
    QCOMPARE(answer.value->new_device().label(), old.label());
    QCOMPARE(answer.value->new_device().base_package(), old.base_package());
    QCOMPARE(answer.value->new_device().account_id(), old.account_id());
  }

  void frozenServiceRefusesWritesUntilTwoOwnersUnfreeze() {
    FakeDemo demo;
    QSignalSpy changed(&demo.store, &FakeStore::changed);
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("cadmo")));
    const auto proposal = call(demo.assurance()->freeze(QStringLiteral("suspicious activations overnight")));
    QVERIFY(proposal.ok());
    QCOMPARE(proposal.value->action(), std::string("service.freeze"));
    QVERIFY(!demo.store.frozen());
    const QString id = QString::fromStdString(proposal.value->id());
    QCOMPARE(call(demo.assurance()->listOwnerProposals()).value->size(), 1);
    const auto own = call(demo.assurance()->decideOwnerProposal(id, true, QStringLiteral("go")));
    QCOMPARE(own.code(), ApiException::kPermissionDenied);
    QCOMPARE(own.reason(), pb::ERROR_REASON_SELF_APPROVAL);

    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("dessa")));
    QVERIFY(call(demo.assurance()->decideOwnerProposal(id, true, QStringLiteral("agreed"))).ok());
    QVERIFY(demo.store.frozen());
    QVERIFY(!changed.isEmpty());
    QVERIFY(call(demo.assurance()->getDigest({})).value->frozen());

    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device device = firstWith(demo, pb::DEVICE_STATUS_ACTIVE);
    const auto refused = setPackage(demo, device, QStringLiteral("base.family"), {});
    QCOMPARE(refused.code(), ApiException::kFailedPrecondition);
    QCOMPARE(refused.reason(), pb::ERROR_REASON_FROZEN);
    QVERIFY(call(demo.activation()->getDevice(QString::fromStdString(device.id()))).ok());

    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("dessa")));
    const auto leave = call(demo.assurance()->unfreeze(QStringLiteral("all clear")));
    QVERIFY(leave.ok());
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("cadmo")));
    QVERIFY(call(demo.assurance()->decideOwnerProposal(QString::fromStdString(leave.value->id()), true,
                                                       QStringLiteral("agreed")))
                .ok());
    QVERIFY(!demo.store.frozen());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    QVERIFY(setPackage(demo, device, QStringLiteral("base.family"), {}).ok());
  }

  void proposalsExpireAfterADay() {
    FakeDemo demo;
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const auto waiting = call(demo.activation()->listProposals({pb::PROPOSAL_STATE_PROPOSED}));
    QVERIFY(waiting.value->proposals_size() > 0);
    const pb::Proposal proposal = waiting.value->proposals(0);
    demo.now = FakeStore::fromTs(proposal.expires_at());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("borel")));
    QCOMPARE(decide(demo, proposal, true).reason(), pb::ERROR_REASON_INVALID_STATE);
    const auto all = call(demo.activation()->listProposals({pb::PROPOSAL_STATE_EXPIRED}));
    bool expired = false;
    for (const pb::Proposal& p : all.value->proposals()) expired = expired || p.id() == proposal.id();
    QVERIFY(expired);
  }

  void reconciliationFindsTheDriftAndARepairProposalClearsIt() {
    FakeDemo demo;
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("cadmo")));
    const auto run = call(demo.assurance()->runReconciliation(true));
    QVERIFY(run.ok());
    QVERIFY(run.value->gateway_reachable());
    QVERIFY(run.value->differences_size() >= 2);
    QVERIFY(run.value->has_repair_proposal());
    const auto digest = call(demo.assurance()->getDigest({}));
    QCOMPARE(digest.value->operators_size(), 2);
    QCOMPARE(digest.value->operators(0).differences_size(), run.value->differences_size());
    QVERIFY(digest.value->chain_verdict().ok());

    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("borel")));
    QVERIFY(decide(demo, run.value->repair_proposal(), true).ok());
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("cadmo")));
    const auto again = call(demo.assurance()->runReconciliation(false));
    QCOMPARE(again.value->differences_size(), 0);
    QVERIFY(!again.value->has_repair_proposal());
    const auto runs = call(demo.assurance()->listReconciliations());
    QCOMPARE(runs.value->runs(0).id(), again.value->id());
    for (const pb::Difference& d : runs.value->runs(1).differences()) QVERIFY(d.repaired());
  }

  void unreachableGatewayShowsInTheOwnersViews() {
    FakeDemo demo;
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("cadmo")));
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
    QVERIFY(!call(demo.assurance()->getDigest({})).value->operators(0).relay_connected());
  }

  void digestRefusesAMalformedOrFutureDate() {
    FakeDemo demo;
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("dessa")));
    QCOMPARE(call(demo.assurance()->getDigest(QStringLiteral("02/03/2026"))).code(), 3);
    QCOMPARE(call(demo.assurance()->getDigest(QStringLiteral("2099-01-01"))).code(), 11);
    const auto yesterday = call(demo.assurance()->getDigest(QStringLiteral("2026-03-01")));
    QVERIFY(yesterday.ok());
    QVERIFY(yesterday.value->chain().seq() <= demo.store.journal().headSeq());
  }

  void pairingIsWithdrawnAfterFiveFailedTries() {
    FakeDemo demo;
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const auto pairings = call(demo.activation()->listPendingPairings());
    QString code;
    for (const pb::PendingPairing& p : pairings.value->pairings())
      if (p.completed_device_id().empty()) code = QString::fromStdString(p.code());
    ActivateDeviceArgs args{.pairingCode = code,
                            .basePackage = QStringLiteral("addon.sports"),
                            .addons = {},
                            .label = QStringLiteral("Office TV"),
                            .accountRef = {},
                            .idempotencyKey = {}};
    for (int i = 0; i < 5; ++i)
      QCOMPARE(call(demo.activation()->activateDevice(args)).reason(), pb::ERROR_REASON_ADDON_AS_BASE);
    args.basePackage = QStringLiteral("base.essential");
    QCOMPARE(call(demo.activation()->activateDevice(args)).reason(), pb::ERROR_REASON_NO_SUCH_PAIRING);
  }

  void journalRowsOfAWriteCarryTheRequestAndChainOn() {
    FakeDemo demo;
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    const pb::Device device = firstWith(demo, pb::DEVICE_STATUS_ACTIVE);
    const auto answer =
        setPackage(demo, device, QStringLiteral("base.premium"), {QStringLiteral("addon.uhd")});
    QVERIFY(answer.ok());
    const auto rows = call(demo.activation()->listJournal(QString::fromStdString(device.id())));
    const pb::JournalEntry& row = rows.value->entries(0);
    QCOMPARE(row.action(), std::string("device.set_package"));
    QCOMPARE(row.actor(), std::string("anvik"));
    QCOMPARE(row.request_id(), answer.value->meta().request_id());
    QCOMPARE(row.remote_addr(), std::string("10.8.3.21"));
    QCOMPARE(row.seq(), rows.value->head_seq());
    QCOMPARE(row.prev_hash(), demo.store.journal().row(row.seq() - 1)->hash());
    QCOMPARE(QString::fromStdString(row.hash()), FakeJournal::hashOf(row));
    QVERIFY(QString::fromStdString(row.after_json()).contains(QStringLiteral("addon.uhd")));
  }

  void televisionsShowNewCodesNowAndThenAndExpiredOnesGo() {
    FakeDemo demo(true);
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    auto pendingCodes = [&demo] {
      QSet<std::string> codes;
      const auto answer = call(demo.activation()->listPendingPairings());
      for (const pb::PendingPairing& p : answer.value->pairings())
        if (p.completed_device_id().empty()) codes.insert(p.code());
      return codes;
    };
    const QSet<std::string> first = pendingCodes();
    QCOMPARE(first.size(), 3);
    const qint64 events = demo.store.eventSeq();
    for (int i = 0; i < 24; ++i) demo.advance(30 * 1000);
    const QSet<std::string> later = pendingCodes();
    QVERIFY(!later.isEmpty());
    QVERIFY(!later.intersects(first));  // ten minutes on, the first codes are gone
    QVERIFY(demo.store.eventSeq() > events);
    QCOMPARE(demo.store.eventHistory().last().kind(), std::string("device.seen"));

    // While the gateway is away the list is what it was when it left.
    demo.store.setGatewayOffline(true);
    for (int i = 0; i < 12; ++i) demo.advance(30 * 1000);
    QCOMPARE(pendingCodes(), later);
  }

  void productTimersSyncPushesByThemselves() {
    Session session;
    FakeStore store(FakeStoreOptions{.clock = {},
                                     .autoTick = true,
                                     .simulateActivity = false,
                                     .syncDelay = std::chrono::milliseconds(20),
                                     .seed = 7});
    FakeBackend backend(
        FakeBackend::Options{.session = &session, .store = &store, .latency = std::chrono::milliseconds(5)});
    const auto login = call(backend.auth()->login(LoginRequest{.operatorId = QStringLiteral("demo-b"),
                                                               .user = QStringLiteral("anvik"),
                                                               .password = QStringLiteral("pw"),
                                                               .totp = QStringLiteral("123456")}));
    QVERIFY(login.ok());
    session.signIn(*login.value);
    const pb::Device device = [&] {
      const auto page = call(backend.activation()->listDevices({}, {pb::DEVICE_STATUS_ACTIVE}));
      return page.value->devices(0);
    }();
    const auto suspended = call(
        backend.activation()->suspendDevice(DeviceWriteArgs{.deviceId = QString::fromStdString(device.id()),
                                                            .expectedVersion = device.version(),
                                                            .reason = QStringLiteral("overdue"),
                                                            .idempotencyKey = {}}));
    QVERIFY(suspended.ok());
    QCOMPARE(suspended.value->push().state(), pb::PUSH_STATE_PENDING);
    QTRY_COMPARE(store.device(QString::fromStdString(device.id()))->push().state(), pb::PUSH_STATE_SYNCED);
    QCOMPARE(store.gatewayView(QStringLiteral("demo-b")).value(QString::fromStdString(device.id())).status,
             pb::DEVICE_STATUS_SUSPENDED);
  }
};

QTEST_GUILESS_MAIN(FakeStoreTest)
#include "fake_store_test.moc"
