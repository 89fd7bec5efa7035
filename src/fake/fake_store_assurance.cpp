// The owners' assurance service: digest, reconciliation against the gateways, the journal's chain,
// credentials, the release line and the gateways' own answers.

#include <algorithm>

#include "core/api_exception.h"
#include "fake/fake_gateway_admin.h"
#include "fake/fake_pager.h"
#include "fake/fake_records.h"
#include "fake/fake_store.h"
#include "fake/fake_store_write.h"

namespace pb = varnet::activation::v1;

using R = FakeRecords;

namespace {

// Compares the service's device records with the stored view of what the gateways enforce, and
// reports on the journal, credentials and release. Requests first obtain a Call from admit, or
// from write when they change state. The differences method feeds both the digest and a
// reconciliation run, while the two count methods serve the digest through one shared tally. In
// that tally a removed or revoked device adds to its status but not to the package totals, so
// those cover active, suspended and dormant devices. m_gatewayOffline decides whether gateway data
// is shown as current, labelled as last known, or left out.
void count(pb::Counts& counts, pb::DeviceStatus status, const QString& base, const QStringList& addons) {
  switch (status) {
    case pb::DEVICE_STATUS_ACTIVE:
      counts.set_active(counts.active() + 1);
      break;
    case pb::DEVICE_STATUS_SUSPENDED:
      counts.set_suspended(counts.suspended() + 1);
      break;
    case pb::DEVICE_STATUS_DORMANT:
      counts.set_dormant(counts.dormant() + 1);
      break;
    case pb::DEVICE_STATUS_REMOVED:
      counts.set_removed(counts.removed() + 1);
      return;
    case pb::DEVICE_STATUS_REVOKED:
      counts.set_revoked(counts.revoked() + 1);
      return;
    default:
      return;
  }
  auto& perPackage = *counts.mutable_per_package();
  ++perPackage[R::s(base)];
  for (const QString& a : addons) ++perPackage[R::s(a)];
}

}  // namespace

// Walks the union of both sides' ids, so a device known to one side alone is still examined. Push
// state is not consulted: a change still waiting for its push shows up here as a difference until
// syncNow writes the gateway's row.
QList<pb::Difference> FakeStore::differences(const QString& operatorId) const {
  const QHash<QString, GwDevice> view = m_world.gateways.value(operatorId);
  QList<pb::Difference> out;
  auto add = [&out](const QString& id, const char* field, const QString& service, const QString& gateway) {
    pb::Difference d;
    d.set_device_id(R::s(id));
    d.set_field(field);
    d.set_service_value(R::s(service));
    d.set_gateway_value(R::s(gateway));
    out.append(d);
  };
  QStringList ids;
  for (const Device& d : m_world.devices)
    if (R::q(d.operator_id()) == operatorId) ids.append(R::q(d.id()));
  for (const QString& id : view.keys())
    if (!ids.contains(id)) ids.append(id);
  // Both maps are hashes with no fixed order; sorting gives the same report for the same data.
  std::sort(ids.begin(), ids.end());
  for (const QString& id : ids) {
    const auto device = m_world.devices.constFind(id);
    // A device recorded under another operator counts as unknown here, so if this gateway enforces
    // it the result is a presence difference.
    const bool known = device != m_world.devices.constEnd() && R::q(device->operator_id()) == operatorId;
    // A gateway row with a final status counts as not enforced, since syncNow stores such rows
    // instead of deleting them.
    const bool enforced = view.contains(id) && !R::isFinal(view.value(id).status);
    if (!known) {
      if (enforced) add(id, "presence", QStringLiteral("absent"), R::statusWord(view.value(id).status));
      continue;
    }
    // Once the service's status is final, the only thing that matters is whether the gateway still
    // enforces the device; packages are not compared.
    if (R::isFinal(device->status())) {
      if (enforced) add(id, "status", R::statusWord(device->status()), R::statusWord(view.value(id).status));
      continue;
    }
    if (!view.contains(id)) {
      add(id, "presence", R::statusWord(device->status()), QStringLiteral("absent"));
      continue;
    }
    // Both sides have the device and the service's status is not final. The three checks are
    // independent, so one device can yield up to three rows: active with base A against suspended
    // with base B gives a status row and a basePackage row.
    const GwDevice& gw = view.value(id);
    if (gw.status != device->status())
      add(id, "status", R::statusWord(device->status()), R::statusWord(gw.status));
    if (gw.basePackage != R::q(device->base_package()))
      add(id, "basePackage", R::q(device->base_package()), gw.basePackage);
    // The lists are compared in order, so "x,y" against "y,x" is reported as a difference.
    if (gw.addons != R::addonsOf(*device))
      add(id, "addons", R::addonsOf(*device).join(QLatin1Char(',')), gw.addons.join(QLatin1Char(',')));
  }
  return out;
}

pb::Counts FakeStore::serviceCounts(const QString& operatorId) const {
  pb::Counts counts;
  for (const Device& d : m_world.devices)
    if (R::q(d.operator_id()) == operatorId)
      count(counts, d.status(), R::q(d.base_package()), R::addonsOf(d));
  return counts;
}

// Rows with a final status can be in the view and are tallied like the others, which is why those
// two totals are cleared afterwards. The package totals need no such correction, because the tally
// returns before reaching them.
pb::Counts FakeStore::gatewayCounts(const QString& operatorId) const {
  pb::Counts counts;
  for (const GwDevice& d : m_world.gateways.value(operatorId))
    count(counts, d.status, d.basePackage, d.addons);
  // The gateway forgets what it no longer enforces: removed and revoked are the service's alone.
  counts.set_removed(0);
  counts.set_revoked(0);
  return counts;
}

// Does no access check of its own; callers pass a Call they have already been given. With an empty
// journal there is no head row and the head field stays unset.
pb::ChainVerdict FakeStore::chainVerdict(const Call& call, qint64 fromSeq, const QString& expected) const {
  const FakeJournal& journal = m_world.journal;
  const FakeJournal::Verdict verdict = journal.verify(fromSeq, expected);
  pb::ChainVerdict out;
  *out.mutable_meta() = responseMeta(call);
  out.set_ok(verdict.ok);
  if (const pb::JournalEntry* head = journal.head()) {
    out.mutable_head()->set_seq(head->seq());
    out.mutable_head()->set_hash(head->hash());
    *out.mutable_head()->mutable_at() = head->at();
  }
  out.set_first_broken_seq(verdict.firstBrokenSeq);
  out.set_expected_hash_matches(verdict.expectedHashMatches);
  if (verdict.ok) {
    out.set_detail(R::s(QStringLiteral("recomputed %1 row(s) from #%2 to #%3: every hash matches")
                            .arg(verdict.checked)
                            .arg(verdict.fromSeq)
                            .arg(journal.headSeq())));
  } else {
    // The first number fills both #%1 markers, because arg replaces every occurrence of the lowest
    // marker. With row 7 broken and the head at 12 the text names row #7, then rows #7 to #12, as
    // each later row builds on the broken one.
    out.set_detail(
        R::s(QStringLiteral("row #%1 does not match its recorded hash; rows #%1 to #%2 cannot be trusted")
                 .arg(verdict.firstBrokenSeq)
                 .arg(journal.headSeq())));
  }
  return out;
}

pb::Digest FakeStore::getDigest(const FakeActor& actor, const pb::GetDigestRequest& request) {
  const Call call = admit(actor, Audience::Owner);
  const QString typed = R::q(request.date()).trimmed();
  const QDate today = call.now.toLocalTime().date();
  // An empty date means today in local time. Other text must match the pattern and be a real day:
  // 2023-02-30 parses to an invalid date and is refused below.
  const QDate day = typed.isEmpty() ? today : QDate::fromString(typed, QStringLiteral("yyyy-MM-dd"));
  if (!day.isValid())
    R::refuse(R::kInvalidArgument, QStringLiteral("date must be YYYY-MM-DD, not \"%1\"").arg(typed));
  if (day > today)
    R::refuse(R::kOutOfRange, QStringLiteral("there is no digest for %1 yet").arg(day.toString(Qt::ISODate)));
  // The day runs from its local midnight up to, but not including, the next one. Asking for the
  // next day's start rather than adding 24 hours keeps the range right on days when the clocks
  // change, and a row stamped exactly at midnight belongs to one day only.
  const QDateTime dayStart = day.startOfDay();
  const QDateTime dayEnd = day.addDays(1).startOfDay();
  auto onDay = [&](const Timestamp& at) {
    const QDateTime t = fromTs(at);
    return t >= dayStart && t < dayEnd;
  };

  pb::Digest out;
  *out.mutable_meta() = responseMeta(call);
  out.set_date(R::s(day.toString(Qt::ISODate)));
  // Counts, differences and relay state describe the moment of the call whichever day was asked
  // for; only actions and anomalies are picked by day.
  for (const pb::Operator& op : m_world.operators) {
    const QString operatorId = R::q(op.id());
    pb::OperatorDigest* d = out.add_operators();
    d->set_operator_id(op.id());
    d->set_operator_name(op.name());
    *d->mutable_service_counts() = serviceCounts(operatorId);
    *d->mutable_gateway_counts() = gatewayCounts(operatorId);
    for (const pb::Difference& x : differences(operatorId)) *d->add_differences() = x;
    for (const pb::JournalEntry& row : m_world.journal.rows())
      if (R::q(row.operator_id()) == operatorId && onDay(row.at())) *d->add_actions() = row;
    for (const pb::Anomaly& a : m_world.anomalies)
      if (R::q(a.operator_id()) == operatorId && onDay(a.at())) *d->add_anomalies() = a;
    d->set_relay_connected(!m_gatewayOffline);
    d->set_relay_licensed_groups(m_world.relayLicensedGroups.value(operatorId));
    // While offline, syncNow leaves the gateway map untouched, so the figures above come from the
    // view as it stood at the last successful pushes.
    d->set_gateway_source(m_gatewayOffline ? "last known view" : "gateway admin API");
    *d->mutable_gateway_as_of() = ts(call.now);
  }
  // The loop does not stop at a match, so the last row stamped before the day's end wins. If rows
  // fall on the 8th, 9th and 11th, the digest for the 10th carries the row of the 9th. Without an
  // earlier row the chain field stays unset. The verdict that follows covers the journal as it is
  // now, so its head may be a later row than this one.
  const pb::JournalEntry* head = nullptr;
  for (const pb::JournalEntry& row : m_world.journal.rows())
    if (fromTs(row.at()) < dayEnd) head = &row;
  if (head) {
    out.mutable_chain()->set_seq(head->seq());
    out.mutable_chain()->set_hash(head->hash());
    *out.mutable_chain()->mutable_at() = head->at();
  }
  *out.mutable_chain_verdict() = chainVerdict(call, 0, {});
  for (const pb::CredentialChange& c : m_world.credentialChanges)
    if (onDay(c.at())) *out.add_credential_changes() = c;
  *out.mutable_release() = m_world.release;
  out.set_service_reachable(true);
  out.set_frozen(m_world.frozen);
  return out;
}

pb::Reconciliation FakeStore::runReconciliation(const FakeActor& actor,
                                                const pb::RunReconciliationRequest& request) {
  // The lambda receives its Call from write, so there is no separate admit here. Everything that
  // changes state, namely the journal row, the proposal and the stored run, happens inside it.
  return write<pb::Reconciliation>(
      actor, request,
      WriteRules{.method = "RunReconciliation", .audience = Audience::Owner, .whileFrozen = true},
      [&](const Call& call) {
        pb::Reconciliation run;
        *run.mutable_meta() = responseMeta(call);
        run.set_id(R::s(newId("rec_")));
        run.set_operator_id(R::s(call.actor.operatorId));
        *run.mutable_at() = ts(call.now);
        // The comparison adds 1 or 0 per device: with three devices of this operator, one of them
        // in a final status, the sum is 2.
        int service = 0;
        for (const Device& d : std::as_const(m_world.devices))
          service += R::q(d.operator_id()) == call.actor.operatorId && !R::isFinal(d.status());
        run.set_service_devices(service);
        run.set_gateway_reachable(!m_gatewayOffline);
        // Offline, the device count stays 0 and the differences stay empty, which does not mean
        // that both sides agree. Readers have to look at gateway_reachable first.
        if (!m_gatewayOffline) {
          int enforced = 0;
          for (const GwDevice& d : m_world.gateways.value(call.actor.operatorId))
            enforced += !R::isFinal(d.status);
          run.set_gateway_devices(enforced);
          for (const pb::Difference& d : differences(call.actor.operatorId)) *run.add_differences() = d;
        }
        journal(call, QStringLiteral("reconciliation.run"), QStringLiteral("reconciliation"), R::q(run.id()),
                {}, {},
                m_gatewayOffline ? QStringLiteral("gateway unreachable")
                                 : QStringLiteral("%1 difference(s)").arg(run.differences_size()));
        // An offline run has no differences, so it never opens a proposal. The proposal carries
        // only the run's id as its subject; its request is left empty.
        if (request.propose_repair() && run.differences_size() > 0) {
          *run.mutable_repair_proposal() = openProposal(
              call,
              NewProposal{
                  .action = QStringLiteral("reconciliation.repair"),
                  .subject = R::q(run.id()),
                  .summary = QStringLiteral(
                                 "Repair %1 difference(s) on %2: push the service's records to the gateway")
                                 .arg(run.differences_size())
                                 .arg(call.actor.operatorId),
                  .carriedOut = FakeProposalAction{
                      .kind = FakeProposalAction::Kind::Repair, .request = {}, .subject = R::q(run.id())}});
        }
        // Stored last, so that the kept copy includes the proposal and equals the one returned.
        // Prepending keeps the newest run first, the order in which listReconciliations hands the
        // list to the pager.
        m_world.reconciliations.prepend(run);
        return run;
      });
}

pb::ListReconciliationsResponse FakeStore::listReconciliations(
    const FakeActor& actor, const pb::ListReconciliationsRequest& request) {
  const Call call = admit(actor, Audience::Owner);
  const FakePager pager(request.page_token(), request.page_size(), {.fallback = 50, .most = 200});
  pb::ListReconciliationsResponse out;
  *out.mutable_meta() = responseMeta(call);
  // The callback copies the rows chosen for this page into the response, while page returns the
  // token for the next one.
  out.set_next_page_token(
      pager.page(m_world.reconciliations, [&out](const pb::Reconciliation& run) { *out.add_runs() = run; }));
  return out;
}

pb::ChainVerdict FakeStore::verifyJournalChain(const FakeActor& actor,
                                               const pb::VerifyJournalChainRequest& request) {
  const Call call = admit(actor, Audience::Owner);
  if (request.from_seq() < 0) R::refuse(R::kInvalidArgument, QStringLiteral("from seq must not be negative"));
  // The head itself is a valid start: with the head at 12, a request from 12 passes and one from
  // 13 is refused.
  if (request.from_seq() > m_world.journal.headSeq())
    R::refuse(R::kOutOfRange, QStringLiteral("from seq %1 is past the head (#%2)")
                                  .arg(request.from_seq())
                                  .arg(m_world.journal.headSeq()));
  return chainVerdict(call, request.from_seq(), R::q(request.expected_hash()));
}

pb::ListCredentialsResponse FakeStore::listCredentials(const FakeActor& actor,
                                                       const pb::ListCredentialsRequest& request) {
  const Call call = admit(actor, Audience::Owner);
  pb::ListCredentialsResponse out;
  *out.mutable_meta() = responseMeta(call);
  // Each credential is taken by value, so marking it expired changes the answer and not the stored
  // record.
  for (pb::Credential c : m_world.credentials) {
    if (c.status() == "active" && fromTs(c.expires_at()) <= call.now) c.set_status("expired");
    // The flag lets through every status, expired included. Without it only credentials still
    // active after the expiry check above remain; one whose expiry equals the current time is
    // already left out.
    if (request.include_revoked() || c.status() == "active") *out.add_credentials() = c;
  }
  return out;
}

pb::Release FakeStore::getRelease(const FakeActor& actor, const pb::GetReleaseRequest&) {
  // The Call is not needed here; admit runs for its check on the caller.
  admit(actor, Audience::Owner);
  return m_world.release;
}

pb::GatewayView FakeStore::readGateway(const FakeActor& actor, const pb::ReadGatewayRequest&) {
  const Call call = admit(actor, Audience::Owner);
  const pb::Operator* op = operatorRecord(call.actor.operatorId);
  pb::GatewayView out;
  *out.mutable_meta() = responseMeta(call);
  out.set_operator_id(op->id());
  out.set_gateway_address(op->gateway_address());
  out.set_reachable(!m_gatewayOffline);
  *out.mutable_read_at() = ts(call.now);
  // An unreachable gateway gives an answer with its address and read time but without the three
  // JSON fields.
  if (m_gatewayOffline) return out;
  // The input below holds a pointer to this local copy, so it must live until the last JSON text
  // has been built.
  const QHash<QString, GwDevice> view = m_world.gateways.value(call.actor.operatorId);
  // The start time handed over lies 3 days, 2 hours and 1 minute before m_startedAt: 3 * 86400 +
  // 7260 seconds.
  const FakeGatewayAdmin::Input input{
      .gateway = op,
      .devices = &view,
      .packages = &m_world.packages,
      .licensedGroups = m_world.relayLicensedGroups.value(call.actor.operatorId),
      .now = call.now,
      .upSince = m_startedAt.addSecs(-3 * 86400 - 7260)};
  out.set_status_json(FakeGatewayAdmin::status(input));
  out.set_devices_json(FakeGatewayAdmin::devices(input));
  out.set_licences_json(FakeGatewayAdmin::licences(input));
  return out;
}
