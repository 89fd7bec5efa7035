/*
 * Writes the owners' part of the demo's past straight into the builder's world, dated relative to
 * the builder's clock. The devices must already be in the world and in the story table, because
 * the reconciliation runs count them and several records find one by its story. Proposals, runs
 * and credential changes also leave journal rows through addRow, so a record and its row have to
 * agree on time, actor and reason. The credentials come before their changes, which are derived
 * from the finished list.
 */
#include "fake/fake_seed_owner_side.h"

#include <QCryptographicHash>

#include "fake/fake_seed_builder.h"
#include "fake/fake_seed_devices.h"
#include "fake/fake_store.h"
#include "fake/fake_world.h"

namespace pb = varnet::activation::v1;

namespace {

// Each proposal below is made by one of these two and decided by the other. The same names appear
// as literal subjects in seedCredentials, so a rename has to be made in both places.
const QString kAuditor = QStringLiteral("cadmo");
const QString kWitness = QStringLiteral("dessa");

// Nothing is compared here: the caller supplies both values as display text and says whether the
// run repaired the difference.
pb::Difference difference(const QString& deviceId, const char* field, const QString& service,
                          const QString& gateway, bool repaired) {
  pb::Difference d;
  d.set_device_id(deviceId.toStdString());
  d.set_field(field);
  d.set_service_value(service.toStdString());
  d.set_gateway_value(gateway.toStdString());
  d.set_repaired(repaired);
  return d;
}

}  // namespace

// driftId is looked up in the world for its add-ons, while ghostId is only written down, since the
// service has no such device to look up.
void FakeSeedOwnerSide::seed(const QString& driftId, const QString& ghostId) {
  seedOwnerProposals();
  seedReconciliations(driftId, ghostId);
  seedCredentials();
  seedAnomalies();
  seedRelease();
}

// The drill is laid out in seconds from one start time: freeze proposed at 0, approved at 300,
// carried out at 301; unfreeze proposed at 1500, approved at 1800, carried out at 1801. The
// service was thus frozen for 1500 seconds, or 25 minutes.
void FakeSeedOwnerSide::seedOwnerProposals() {
  FakeSeedBuilder& b = m_builder;
  const QDateTime now = b.now();
  // The quarterly stop-button drill and a revocation the auditor turned down.
  const QDateTime drill = now.addDays(-32).addSecs(-b.between(0, 20000));
  pb::Proposal freeze = b.proposal(QStringLiteral("demo-a"), QStringLiteral("service.freeze"), {},
                                   QStringLiteral("Freeze the activation service"), kAuditor, drill);
  b.decide(freeze, true, kWitness, QStringLiteral("quarterly stop-button drill"), drill.addSecs(300));
  // The row for carrying out the freeze comes one second after the approval, with the approver as
  // actor and the same reason.
  b.addRow(drill.addSecs(301), QStringLiteral("demo-a"), kWitness, QStringLiteral("service.freeze"),
           QStringLiteral("service"), QStringLiteral("activation"), R"({"frozen":false})",
           R"({"frozen":true})", QStringLiteral("quarterly stop-button drill"));
  // The roles swap for the way back: the witness proposes and the auditor approves. The before and
  // after values mirror those of the freeze.
  pb::Proposal unfreeze = b.proposal(QStringLiteral("demo-a"), QStringLiteral("service.unfreeze"), {},
                                     QStringLiteral("Leave safe mode"), kWitness, drill.addSecs(1500));
  b.decide(unfreeze, true, kAuditor, QStringLiteral("drill complete"), drill.addSecs(1800));
  b.addRow(drill.addSecs(1801), QStringLiteral("demo-a"), kAuditor, QStringLiteral("service.unfreeze"),
           QStringLiteral("service"), QStringLiteral("activation"), R"({"frozen":true})",
           R"({"frozen":false})", QStringLiteral("drill complete"));
  pb::Proposal revoke =
      b.proposal(QStringLiteral("demo-a"), QStringLiteral("credentials.revoke_application"), {},
                 QStringLiteral("Revoke the application credentials of the operator console"), kWitness,
                 now.addDays(-11));
  // Turned down 40 minutes after it was made. As nothing was carried out, no row with before and
  // after values follows, unlike the two approvals above.
  b.decide(revoke, false, kAuditor, QStringLiteral("no sign of a leak; the key was rotated instead"),
           now.addDays(-11).addSecs(2400));
  // Newest first: the revocation is 11 days old, the drill 32. The assignment replaces whatever
  // the list held.
  b.world().ownerProposals = {revoke, unfreeze, freeze};
}

void FakeSeedOwnerSide::seedReconciliations(const QString& driftId, const QString& ghostId) {
  FakeSeedBuilder& b = m_builder;
  FakeWorld& world = b.world();
  // Builds one run and journals it under the same time and id. The calls in the braced list below
  // are evaluated left to right, so the rows reach addRow newest first, not in order of time.
  auto run = [&](const QString& operatorId, const QDateTime& at, bool reachable,
                 const QList<pb::Difference>& diffs) {
    pb::Reconciliation r;
    r.mutable_meta()->set_request_id(b.id("req_").toStdString());
    *r.mutable_meta()->mutable_served_at() = FakeStore::ts(at);
    r.set_id(b.id("rec_").toStdString());
    r.set_operator_id(operatorId.toStdString());
    *r.mutable_at() = FakeStore::ts(at);
    // Counts the operator's devices as they stand in the world now, not as they were at the run's
    // time, so runs of one operator show the same number. Removed and revoked devices are left
    // out, as the gateway is not expected to hold them.
    int service = 0;
    for (const pb::Device& d : world.devices)
      if (QString::fromStdString(d.operator_id()) == operatorId && d.status() != pb::DEVICE_STATUS_REMOVED &&
          d.status() != pb::DEVICE_STATUS_REVOKED)
        ++service;
    r.set_service_devices(service);
    // The comparison adds 1 when a run has more than one difference. That fits the runs below: the
    // one with two differences includes a device only the gateway holds, so 20 service devices
    // give 21, while a lone status difference leaves both counts equal. A further run with two
    // differences of another kind would need its own count.
    r.set_gateway_devices(reachable ? service + int(diffs.size() > 1) : 0);
    r.set_gateway_reachable(reachable);
    for (const pb::Difference& d : diffs) *r.add_differences() = d;
    b.addRow(at, operatorId, QStringLiteral("system"), QStringLiteral("reconciliation.run"),
             QStringLiteral("reconciliation"), QString::fromStdString(r.id()), {}, {},
             reachable ? QStringLiteral("%1 difference(s)").arg(diffs.size())
                       : QStringLiteral("gateway unreachable"));
    return r;
  };
  QStringList held;
  // An unknown id yields a default device without add-ons, and the difference would then show an
  // empty service value.
  const pb::Device drifted = world.devices.value(driftId);
  for (const auto& x : drifted.addons()) held.append(QString::fromStdString(x));
  const QDateTime today = QDateTime(b.now().toLocalTime().date(), QTime(6, 0));
  // Runs are dated 06:00 local time. At 09:00 the latest is this morning's; at 05:30, or at 06:00
  // exactly, it is yesterday's, which keeps demo-a's run out of the future.
  const QDateTime lastRun = today < b.now() ? today : today.addDays(-1);
  const QString repairedId = m_devices.deviceOf(QStringLiteral("demo-a"), QStringLiteral("drift-repaired"));
  // Newest first. The drift the seed left on demo-a's gateway shows in the morning's run.
  world.reconciliations = {
      run(QStringLiteral("demo-b"), lastRun.addSecs(300), true, {}),
      run(QStringLiteral("demo-a"), lastRun, true,
          {difference(driftId, "addons", held.join(QLatin1Char(',')), {}, false),
           difference(ghostId, "presence", QStringLiteral("absent"), QStringLiteral("active"), false)}),
      run(QStringLiteral("demo-b"), lastRun.addDays(-1).addSecs(300), false, {}),
      run(QStringLiteral("demo-a"), lastRun.addDays(-1), true,
          {difference(repairedId, "status", QStringLiteral("suspended"), QStringLiteral("active"), true)}),
      run(QStringLiteral("demo-a"), lastRun.addDays(-2), true, {}),
  };
}

void FakeSeedOwnerSide::seedCredentials() {
  FakeSeedBuilder& b = m_builder;
  FakeWorld& world = b.world();
  const QDateTime now = b.now();
  // One credential in the order the initialisers below fill it, so a new member has to be added to
  // every row in the same position.
  struct Row {
    QString operatorId;
    const char* role;
    QString subject;
    const char* owner;
    const char* status;
    QDateTime issued;
    QDateTime expires;
    QDateTime lastUsed;
    QString from;
  };
  auto credential = [&b](const Row& row) {
    pb::Credential c;
    c.set_id(b.id("crd_").toStdString());
    c.set_operator_id(row.operatorId.toStdString());
    c.set_role(row.role);
    c.set_subject(row.subject.toStdString());
    c.set_owner(row.owner);
    c.set_status(row.status);
    *c.mutable_issued_at() = FakeStore::ts(row.issued);
    *c.mutable_expires_at() = FakeStore::ts(row.expires);
    // A credential that was never used leaves the field unset. Converting an invalid time would
    // record a false last use instead; the billing row takes this path.
    if (row.lastUsed.isValid()) *c.mutable_last_used() = FakeStore::ts(row.lastUsed);
    c.set_last_used_from(row.from.toStdString());
    return c;
  };
  // People per operator, the console's application key, the gateway reader.
  for (const pb::Operator& op : world.operators) {
    const QString o = QString::fromStdString(op.id());
    // Appended once per operator, with the operator's id in the subject. FakeStore::login matches
    // subjects of the form name@operator, so that form must stay for sign-ins to update the last
    // use.
    world.credentials += {
        credential({o, "agent", QStringLiteral("anvik@") + o, "Anvik, support desk", "active",
                    now.addDays(-200), now.addDays(165), now.addSecs(-b.between(3600, 30000)),
                    QStringLiteral("10.8.3.21")}),
        credential({o, "approver", QStringLiteral("borel@") + o, "Borel, shift lead", "active",
                    now.addDays(-310), now.addDays(55), now.addSecs(-b.between(3600, 90000)),
                    QStringLiteral("10.8.3.44")}),
        credential({o, "application", QStringLiteral("orvel-console@") + o, "Varnet platform team", "active",
                    now.addDays(-90), now.addDays(275), now.addSecs(-b.between(5, 60)),
                    QStringLiteral("10.8.0.2")}),
        credential({o, "gateway-reader", QStringLiteral("assurance-reader@") + o, "cadmo", "active",
                    now.addSecs(-45 * 60), now.addDays(90), now.addSecs(-b.between(300, 900)),
                    QStringLiteral("172.16.9.2")}),
    };
  }
  // One-off rows: the owners' own credentials with bare names as subjects, two revoked ones, and
  // one that was never used. The revoked rows need a last use, because the time of revocation is
  // worked out from it below.
  world.credentials += {
      credential({QStringLiteral("demo-a"), "auditor", QStringLiteral("cadmo"), "Cadmo, internal audit",
                  "active", now.addDays(-355), now.addDays(10), now.addDays(-1),
                  QStringLiteral("172.16.9.5")}),
      credential({QStringLiteral("demo-a"), "witness", QStringLiteral("dessa"), "Dessa, compliance", "active",
                  now.addDays(-120), now.addDays(245), now.addDays(-2), QStringLiteral("172.16.9.6")}),
      credential({QStringLiteral("demo-b"), "agent", QStringLiteral("anvik@demo-b (old laptop)"),
                  "Anvik, support desk", "revoked", now.addDays(-400), now.addDays(-35), now.addDays(-21),
                  QStringLiteral("10.8.3.19")}),
      credential({QStringLiteral("demo-a"), "application", QStringLiteral("orvel-console@demo-a (v1 key)"),
                  "Varnet platform team", "revoked", now.addDays(-460), now.addDays(-95), now.addDays(-91),
                  QStringLiteral("10.8.0.2")}),
      credential({QStringLiteral("demo-b"),
                  "operator-api",
                  QStringLiteral("billing-sync@demo-b"),
                  "Borealis billing team",
                  "active",
                  now.addDays(-60),
                  now.addDays(30),
                  QDateTime(),
                  {}}),
  };
  // Keeps a copy of the credential as it is now, along with who changed it and when, and journals
  // the same change. A later edit of the credential does not reach the copy.
  auto change = [&](const pb::Credential& c, const char* what, const QString& by, const QDateTime& at) {
    pb::CredentialChange ch;
    *ch.mutable_credential() = c;
    ch.set_change(what);
    ch.set_by(by.toStdString());
    *ch.mutable_at() = FakeStore::ts(at);
    world.credentialChanges.append(ch);
    // A scheduled rotation is journaled without a reason.
    const bool scheduled = QLatin1String(what) == QLatin1String("rotated");
    // The action is made from the change, such as credential.revoked. A revocation carries the
    // credential's subject as its reason.
    b.addRow(at, QString::fromStdString(c.operator_id()), by,
             QStringLiteral("credential.%1").arg(QLatin1String(what)), QStringLiteral("credential"),
             QString::fromStdString(c.id()), {}, {},
             scheduled ? QString() : QString::fromStdString(c.subject()));
  };
  // Changes go to another list, so the one being walked does not grow. They are appended in the
  // order of the credentials, not of time.
  for (const pb::Credential& c : world.credentials) {
    // A gateway reader's issue time doubles as its rotation time, here 45 minutes before the
    // seed's clock.
    if (c.role() == "gateway-reader") change(c, "rotated", kWitness, FakeStore::fromTs(c.issued_at()));
    // The revocation is set one hour after the last use: a credential last used 21 days ago was
    // revoked 20 days and 23 hours ago. Without a last use the time would fall in 1970.
    if (c.status() == "revoked")
      change(c, "revoked", kAuditor, FakeStore::fromTs(c.last_used()).addSecs(3600));
  }
}

void FakeSeedOwnerSide::seedAnomalies() {
  FakeSeedBuilder& b = m_builder;
  const QDateTime now = b.now();
  auto anomaly = [&b](const char* kind, const QString& operatorId, const QString& subject,
                      const QString& detail, const QDateTime& at) {
    pb::Anomaly x;
    x.set_kind(kind);
    x.set_operator_id(operatorId.toStdString());
    x.set_subject(subject.toStdString());
    x.set_detail(detail.toStdString());
    *x.mutable_at() = FakeStore::ts(at);
    // Prepending puts the last call's anomaly at the head of the list, so the order of the calls
    // below decides what is shown first.
    b.world().anomalies.prepend(x);
  };
  // The subject is the pairing code itself. The 5 in the text repeats FakeStore::kPairingAttempts
  // and has to follow it if the limit changes.
  anomaly("pairing.attempts_exhausted", QStringLiteral("demo-a"), QStringLiteral("771045"),
          QStringLiteral("5 wrong tries on one pairing code; the code was withdrawn"),
          now.addDays(-1).addSecs(-4000));
  // The device is found by its story, so the name must match a row of the device table; the same
  // holds for the failed push below.
  anomaly("latency.distant", QStringLiteral("demo-a"),
          m_devices.deviceOf(QStringLiteral("demo-a"), QStringLiteral("upgrade")),
          QStringLiteral("142 ms round trip, from outside the operator's access network (heuristic)"),
          now.addSecs(-2 * 3600 - 600));
  anomaly("push.failed", QStringLiteral("demo-b"),
          m_devices.deviceOf(QStringLiteral("demo-b"), QStringLiteral("push-failed")),
          QStringLiteral("gateway rejected the entitlement 5 times: licence group \"uhd\" is exhausted"),
          now.addSecs(-3 * 3600));
}

void FakeSeedOwnerSide::seedRelease() {
  FakeSeedBuilder& b = m_builder;
  // The reviewed build is the one running.
  const QByteArray build =
      QCryptographicHash::hash("varnet-activation 3.8.2 linux/amd64", QCryptographicHash::Sha256)
          .toHex()
          .left(16);
  // The build is the first 16 hex digits of a hash over a fixed text, so it is the same on every
  // start. The version in that text is a literal of its own, to be changed together with the two
  // set below.
  pb::Release& release = b.world().release;
  release.set_running_version("3.8.2");
  release.set_running_build("sha256:" + build.toStdString());
  release.set_signed_version("3.8.2");
  release.set_signed_build("sha256:" + build.toStdString());
  // Set by hand, not computed: it holds because the running and signed values above are identical.
  release.set_matches(true);
  // The review is dated 14 days back and the deployment 13 days and up to 20000 seconds (about 5.6
  // hours) back, so the build is deployed after its review.
  release.set_reviewed_by(QStringLiteral("release review RR-118 (T. Lind, M. Osei), %1")
                              .arg(b.now().addDays(-14).toLocalTime().date().toString(Qt::ISODate))
                              .toStdString());
  *release.mutable_deployed_at() = FakeStore::ts(b.now().addDays(-13).addSecs(-b.between(0, 20000)));
}
