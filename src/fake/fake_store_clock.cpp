// What the demo service does by itself as time passes: pushes reaching the gateways, events for
// the watches, proposals expiring, televisions showing new codes, devices reporting in and the
// agent proposing removals.

#include <algorithm>

#include <QSet>

#include "fake/fake_records.h"
#include "fake/fake_store.h"

namespace pb = varnet::activation::v1;

using R = FakeRecords;

// Moves the demo world forward in time. A changed device is queued by scheduleSync, pushed by
// syncNow once tick finds it due, and announced through emitEvent, whose history watchDevices
// reads back. Each tick settles due syncs first, then expires proposals, then adds simulated
// pairings, activity and removal proposals, and finally arms the timer again. The offline flag
// makes pushes fail and pauses pairings and activity. Going offline also freezes the pairings
// shown, and coming back queues the pushes still pending.
void FakeStore::setGatewayOffline(bool offline) {
  // Only the switch from reachable to offline takes the snapshot. A repeated call would otherwise
  // replace it with a later one from which expired codes had dropped out.
  if (offline && !m_gatewayOffline) {
    // What the gateways last answered is all the service can show until they are back.
    m_stalePairings.clear();
    for (const pb::Operator& op : m_world.operators)
      m_stalePairings.insert(R::q(op.id()), shownPairings(R::q(op.id()), now()));
  }
  m_gatewayOffline = offline;
  if (!offline) {
    // A push that fails offline leaves the queue and stays pending, so this is where it gets its
    // next chance. Calling this while already online may queue a device twice, which is harmless:
    // the second sync finds it no longer pending.
    QStringList pending;
    for (const Device& d : std::as_const(m_world.devices))
      if (d.push().state() == pb::PUSH_STATE_PENDING && !R::isFinal(d.status())) pending.append(R::q(d.id()));
    std::sort(pending.begin(), pending.end());
    for (const QString& id : pending) scheduleSync(id);
  }
  notify();
}

// Queues only the id, not the data. Two quick changes queue two entries; the first to run pushes
// the record as it is by then, and the second finds nothing pending.
void FakeStore::scheduleSync(const QString& deviceId) {
  m_dueSyncs.append({now().addMSecs(m_options.syncDelay.count()), deviceId});
  armTimer();
}

void FakeStore::syncNow(const QString& deviceId) {
  const auto it = m_world.devices.constFind(deviceId);
  if (it == m_world.devices.constEnd() || it->push().state() != pb::PUSH_STATE_PENDING) return;
  Device device = *it;
  const QString operatorId = R::q(device.operator_id());
  if (m_gatewayOffline) {
    const pb::Operator* op = operatorRecord(operatorId);
    // The state is left pending and no retry is queued here, so the attempt count and the error
    // are what record the failure.
    device.mutable_push()->set_attempts(device.push().attempts() + 1);
    device.mutable_push()->set_last_error("dial tcp " + (op ? op->gateway_address() : std::string()) +
                                          ": connection refused");
    m_world.devices.insert(deviceId, device);
    emitEvent(QStringLiteral("push.retry"), device);
    return;
  }
  // Starting from an empty Push drops the old error while the count carries on: after three
  // failures, a success shows 4 attempts and no error.
  pb::Push push;
  push.set_attempts(device.push().attempts() + 1);
  push.set_state(pb::PUSH_STATE_SYNCED);
  *push.mutable_last_pushed_at() = ts(now());
  *device.mutable_push() = push;
  m_world.devices.insert(deviceId, device);
  // The row is written whatever the status, final ones included; differences and gatewayCounts
  // allow for that.
  m_world.gateways[operatorId].insert(deviceId, GwDevice{.basePackage = R::q(device.base_package()),
                                                         .addons = R::addonsOf(device),
                                                         .status = device.status()});
  emitEvent(QStringLiteral("push.synced"), device);
}

void FakeStore::emitEvent(const QString& kind, const Device& device) {
  ++m_eventSeq;
  DeviceEvent event;
  event.set_seq(m_eventSeq);
  event.set_kind(R::s(kind));
  *event.mutable_device() = device;
  *event.mutable_at() = ts(now());
  // Making room before appending keeps the history within its limit. The event is stored before
  // the signal goes out, so a receiver that calls watchDevices at once already finds it.
  if (m_events.size() >= kEventHistoryLimit) m_events.removeFirst();
  m_events.append(event);
  emit eventEmitted(event);
  notify();
}

// Returns events strictly after from_seq, so a caller passes the last number it has seen: 41 gives
// 42 onwards. Numbers are shared by all operators, so gaps are normal, and events already pushed
// out of the history are not returned.
QList<FakeStore::DeviceEvent> FakeStore::watchDevices(const FakeActor& actor,
                                                      const pb::WatchDevicesRequest& request) {
  const Call call = admit(actor, Audience::Console);
  QList<DeviceEvent> out;
  for (const DeviceEvent& e : std::as_const(m_events))
    if (e.seq() > request.from_seq() && R::q(e.device().operator_id()) == call.actor.operatorId)
      out.append(e);
  return out;
}

void FakeStore::tick() {
  ensureHistory();
  const QDateTime at = now();
  // Syncs run in the order they fell due; a sync never schedules another, so the list is stable.
  std::stable_sort(m_dueSyncs.begin(), m_dueSyncs.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  while (!m_dueSyncs.isEmpty() && m_dueSyncs.constFirst().first <= at) syncNow(m_dueSyncs.takeFirst().second);
  expireProposals();
  // Pairings and device reports pause while the gateway is offline; the agent's proposals below do
  // not depend on it.
  if (m_options.simulateActivity && !m_gatewayOffline) {
    refreshPairings();
    reportActivity();
  }
  if (m_options.simulateActivity) proposeNowAndThen();
  armTimer();
}

// Sleeps until the nearest sync but no longer than a second, so expiry and simulated activity are
// also looked at regularly. Syncs due in 250 and 4000 ms give 250; one 30 ms overdue gives -30,
// raised to 0. With autoTick off no timer runs and tick has to be called from elsewhere.
void FakeStore::armTimer() {
  if (!m_options.autoTick) return;
  qint64 wait = 1000;
  for (const auto& [due, id] : std::as_const(m_dueSyncs)) wait = std::min(wait, now().msecsTo(due));
  m_timer.start(int(std::max<qint64>(wait, 0)));
}

// Marks proposals in both lists through pointers, so the stored entries themselves change. Journal
// rows are written once both walks are over, when no reference into the lists is still held.
void FakeStore::expireProposals() {
  const QDateTime at = now();
  QList<std::pair<QString, QString>> expired;  // operator id, proposal id
  for (QList<Proposal>* list : {&m_world.proposals, &m_world.ownerProposals}) {
    for (Proposal& p : *list) {
      if (p.state() != pb::PROPOSAL_STATE_PROPOSED || fromTs(p.expires_at()) > at) continue;
      p.set_state(pb::PROPOSAL_STATE_EXPIRED);
      expired.append({R::q(p.operator_id()), R::q(p.id())});
    }
  }
  for (const auto& [operatorId, proposalId] : std::as_const(expired)) {
    // No user made this request, so a Call is built by hand with a system actor, a fresh request
    // id for each proposal and the shared time.
    const Call call{.actor = FakeActor{.operatorId = operatorId,
                                       .subject = QStringLiteral("system"),
                                       .role = {},
                                       .remoteAddr = QStringLiteral("127.0.0.1")},
                    .requestId = newId("req_"),
                    .now = at};
    journal(call, QStringLiteral("proposal.expire"), QStringLiteral("proposal"), proposalId, {}, {},
            QStringLiteral("not decided within 24 hours"));
  }
  if (!expired.isEmpty()) notify();
}

QList<pb::PendingPairing> FakeStore::shownPairings(const QString& operatorId, const QDateTime& at) const {
  QList<pb::PendingPairing> out;
  for (const FakePairing& p : m_world.pairings.value(operatorId)) {
    const bool completed = !p.pairing.completed_device_id().empty();
    // A completed pairing stays visible for an hour from its start, not from its completion; a
    // waiting one disappears the moment it expires.
    if (completed ? fromTs(p.pairing.started()).secsTo(at) <= 3600 : fromTs(p.pairing.expires()) > at)
      out.append(p.pairing);
  }
  return out;
}

void FakeStore::refreshPairings() {
  const QDateTime at = now();
  bool any = false;
  for (const pb::Operator& op : m_world.operators) {
    const QString operatorId = R::q(op.id());
    QList<FakePairing>& list = m_world.pairings[operatorId];
    const qsizetype before = list.size();
    // Waiting codes are kept for 60 seconds beyond their expiry, although shownPairings hides them
    // at once. During that minute the code still counts as taken in the clash check below.
    list.removeIf([&](const FakePairing& p) {
      if (!p.pairing.completed_device_id().empty()) return fromTs(p.pairing.started()).secsTo(at) > 3600;
      return fromTs(p.pairing.expires()).secsTo(at) > 60;
    });
    any = any || list.size() != before;
    int waiting = 0;
    for (const FakePairing& p : list)
      waiting += p.pairing.completed_device_id().empty() && fromTs(p.pairing.expires()) > at;
    // An operator without an entry yields an invalid QDateTime, which sorts before any valid one,
    // so its first code can appear immediately.
    if (waiting < 4 && at >= m_nextPairingAt.value(operatorId)) {
      QString code;
      do {
        // The upper bound is exclusive, giving 100000 to 999999: always six digits with no leading
        // zero. A clash is checked within this operator's list only.
        code = QString::number(m_random.bounded(100000, 1000000));
      } while (std::any_of(list.cbegin(), list.cend(),
                           [&](const FakePairing& p) { return R::q(p.pairing.code()) == code; }));
      FakePairing fresh;
      fresh.pairing.set_code(R::s(code));
      *fresh.pairing.mutable_started() = ts(at);
      *fresh.pairing.mutable_expires() = ts(at.addSecs(kPairingLifetimeSeconds));
      list.append(fresh);
      m_nextPairingAt.insert(operatorId, at.addSecs(m_random.bounded(90, 240)));
      any = true;
    }
  }
  if (any) notify();
}

void FakeStore::reportActivity() {
  const QDateTime at = now();
  if (at < m_nextActivityAt) return;
  // The next turn, 15 to 44 seconds away, is set before looking for candidates, so a turn that
  // finds none still waits its full interval.
  m_nextActivityAt = at.addSecs(m_random.bounded(15, 45));
  QStringList candidates;
  for (const Device& d : std::as_const(m_world.devices))
    if (d.status() == pb::DEVICE_STATUS_ACTIVE && d.push().state() == pb::PUSH_STATE_SYNCED)
      candidates.append(R::q(d.id()));
  if (candidates.isEmpty()) return;
  // The device map has no fixed order; sorting makes the same random draw pick the same device.
  std::sort(candidates.begin(), candidates.end());
  const QString deviceId = candidates.at(int(m_random.bounded(qsizetype(candidates.size()))));
  Device device = m_world.devices.value(deviceId);
  *device.mutable_last_seen() = ts(at);
  m_world.devices.insert(deviceId, device);
  emitEvent(QStringLiteral("device.seen"), device);
}

void FakeStore::proposeNowAndThen() {
  const QDateTime at = now();
  if (at < m_nextProposalAt) return;
  m_nextProposalAt = at.addSecs(m_random.bounded(120, 300));
  const QString agent = QStringLiteral("anvik");
  const auto user = std::find_if(m_world.users.cbegin(), m_world.users.cend(),
                                 [&agent](const FakeUser& u) { return u.name == agent; });
  if (user == m_world.users.cend()) return;

  // Counts open proposals per operator and notes devices already up for removal, so that none is
  // proposed twice and no operator goes over the limit.
  QHash<QString, int> waiting;  // operator id -> proposals waiting
  QSet<QString> beingRemoved;
  for (const Proposal& p : std::as_const(m_world.proposals)) {
    if (p.state() != pb::PROPOSAL_STATE_PROPOSED) continue;
    ++waiting[R::q(p.operator_id())];
    if (p.action() == "device.remove") beingRemoved.insert(R::q(p.subject()));
  }
  QStringList candidates;
  for (const Device& d : std::as_const(m_world.devices)) {
    const QString id = R::q(d.id());
    if ((d.status() == pb::DEVICE_STATUS_SUSPENDED || d.status() == pb::DEVICE_STATUS_DORMANT) &&
        !beingRemoved.contains(id) && waiting.value(R::q(d.operator_id())) < kMostWaitingProposals)
      candidates.append(id);
  }
  if (candidates.isEmpty()) return;
  std::sort(candidates.begin(), candidates.end());
  const Device device =
      m_world.devices.value(candidates.at(int(m_random.bounded(qsizetype(candidates.size())))));
  const QString deviceId = R::q(device.id());
  const QString reason = device.status() == pb::DEVICE_STATUS_DORMANT
                             ? QStringLiteral("not seen for months; customer confirmed the box is gone")
                             : QStringLiteral("customer cancelled; box returned");

  // The request is built now and stored in serialised form with the proposal, including the device
  // version the proposal was based on.
  pb::RemoveDeviceRequest request;
  request.set_device_id(device.id());
  request.set_expected_version(device.version());
  request.set_reason(R::s(reason));
  // The agent's own name, role and address go into the Call, with the device's operator, so the
  // proposal is opened in the agent's name.
  const Call call{.actor = FakeActor{.operatorId = R::q(device.operator_id()),
                                     .subject = user->name,
                                     .role = user->role,
                                     .remoteAddr = user->address},
                  .requestId = newId("req_"),
                  .now = at};
  openProposal(call,
               NewProposal{.action = QStringLiteral("device.remove"),
                           .subject = deviceId,
                           .summary = QStringLiteral("Remove %1 (%2)").arg(deviceId, R::q(device.label())),
                           .carriedOut = FakeProposalAction{.kind = FakeProposalAction::Kind::Remove,
                                                            .request = request.SerializeAsString(),
                                                            .subject = deviceId},
                           .reason = reason});
  notify();
}
