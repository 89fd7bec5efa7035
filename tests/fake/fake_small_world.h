#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include "activation/v1/activation.pb.h"
#include "fake/fake_seed.h"
#include "fake/fake_store.h"
#include "fake/fake_world.h"

// A world of the test's own for a demo store: the demo's operators, users and catalogue, and only
// the devices and pairing codes the test adds, so that a test states the data it relies on.
class SmallWorld {
 public:
  struct Device {
    QString operatorId = QStringLiteral("demo-b");
    QString id{};
    QString base = QStringLiteral("base.family");
    QStringList addons{};
    varnet::activation::v1::DeviceStatus status = varnet::activation::v1::DEVICE_STATUS_ACTIVE;
    varnet::activation::v1::PushState push = varnet::activation::v1::PUSH_STATE_SYNCED;
    QString account{};
    // The device it replaced, if any.
    QString replaces{};
    // Empty: a day after the device added before it, about a hundred days ago.
    std::optional<int> pairedDaysAgo{};
  };

  explicit SmallWorld(const QDateTime& now) : m_now(now) { FakeSeed::fillDirectory(world); }

  // A device paired a while ago by the agent, its activation in the journal. Each device is paired
  // a day after the one added before it, so lists show the last one added first. A synced device
  // is on its operator's gateway.
  SmallWorld& device(const Device& spec) {
    namespace pb = varnet::activation::v1;
    const int daysAgo = 100 - m_added++;
    const QDateTime paired = m_now.addDays(-spec.pairedDaysAgo.value_or(daysAgo));
    pb::Device d;
    d.set_id(spec.id.toStdString());
    d.set_operator_id(spec.operatorId.toStdString());
    d.set_account_id(
        (spec.account.isEmpty() ? QStringLiteral("ACC-") + spec.id : spec.account).toStdString());
    d.set_label(QStringLiteral("Room of %1").arg(spec.id).toStdString());
    d.set_base_package(spec.base.toStdString());
    for (const QString& a : spec.addons) d.add_addons(a.toStdString());
    d.set_status(spec.status);
    d.mutable_push()->set_state(spec.push);
    d.mutable_push()->set_attempts(1);
    d.set_version(1);
    d.set_replaces(spec.replaces.toStdString());
    *d.mutable_paired_at() = FakeStore::ts(paired);
    *d.mutable_last_seen() = FakeStore::ts(m_now.addSecs(-600));
    d.set_latency_class(pb::LATENCY_CLASS_LOCAL);
    world.devices.insert(spec.id, d);
    if (spec.push == pb::PUSH_STATE_SYNCED)
      world.gateways[spec.operatorId].insert(
          spec.id, GwDevice{.basePackage = spec.base, .addons = spec.addons, .status = spec.status});
    pb::JournalEntry row;
    row.set_operator_id(spec.operatorId.toStdString());
    row.set_actor("anvik");
    row.set_action("device.activate");
    row.set_subject_type("device");
    row.set_subject_id(spec.id.toStdString());
    row.set_after_json(FakeStore::deviceJson(d));
    row.set_reason("order ORD-1");
    row.set_request_id(("req_" + spec.id).toStdString());
    row.set_remote_addr("10.8.3.21");
    *row.mutable_at() = FakeStore::ts(paired);
    world.journal.append(std::move(row));
    return *this;
  }

  // A code a television shows since secondsAgo, open for its ten minutes.
  SmallWorld& pairing(const QString& operatorId, const QString& code, int secondsAgo = 60) {
    FakePairing open;
    const QDateTime started = m_now.addSecs(-secondsAgo);
    open.pairing.set_code(code.toStdString());
    *open.pairing.mutable_started() = FakeStore::ts(started);
    *open.pairing.mutable_expires() = FakeStore::ts(started.addSecs(FakeStore::kPairingLifetimeSeconds));
    world.pairings[operatorId].append(open);
    return *this;
  }

  // What the operator's gateway enforces, for a test to make it drift.
  QHash<QString, GwDevice>& gateway(const QString& operatorId) { return world.gateways[operatorId]; }

  FakeWorld world;

 private:
  QDateTime m_now;
  int m_added = 0;
};
