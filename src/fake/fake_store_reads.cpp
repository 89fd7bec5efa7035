// The reads of the activation service.

#include <algorithm>

#include "fake/fake_pager.h"
#include "fake/fake_records.h"
#include "fake/fake_store.h"

namespace pb = varnet::activation::v1;

using R = FakeRecords;

pb::ListPackagesResponse FakeStore::listPackages(const FakeActor& actor, const pb::ListPackagesRequest&) {
  const Call call = admit(actor, Audience::Console);
  pb::ListPackagesResponse out;
  *out.mutable_meta() = responseMeta(call);
  for (const pb::Package& p : m_world.packages) *out.add_packages() = p;
  return out;
}

pb::ListPendingPairingsResponse FakeStore::listPendingPairings(const FakeActor& actor,
                                                               const pb::ListPendingPairingsRequest&) {
  const Call call = admit(actor, Audience::Console);
  pb::ListPendingPairingsResponse out;
  *out.mutable_meta() = responseMeta(call);
  out.set_gateway_reachable(!m_gatewayOffline);
  // With the gateway offline the list comes from m_stalePairings and the current time plays no
  // part. value() gives an empty list for an operator with no entry there, so an empty answer has
  // to be read together with gateway_reachable.
  const QList<pb::PendingPairing> shown = m_gatewayOffline ? m_stalePairings.value(call.actor.operatorId)
                                                           : shownPairings(call.actor.operatorId, call.now);
  for (const pb::PendingPairing& p : shown) *out.add_pairings() = p;
  return out;
}

pb::ListDevicesResponse FakeStore::listDevices(const FakeActor& actor,
                                               const pb::ListDevicesRequest& request) {
  const Call call = admit(actor, Audience::Console);
  const FakePager pager(request.page_token(), request.page_size(), {.fallback = 25, .most = 100});
  QList<pb::DeviceStatus> statuses;
  for (int status : request.status()) statuses.append(pb::DeviceStatus(status));
  QList<const Device*> matching;
  // as_const keeps the loop from detaching the hash. matching holds pointers into it, so no device
  // may be added or removed until the page below has been copied out.
  for (const Device& d : std::as_const(m_world.devices)) {
    if (R::q(d.operator_id()) != call.actor.operatorId) continue;
    // Without a filter: the current devices, the final ones left out.
    if (statuses.isEmpty() ? R::isFinal(d.status()) : !statuses.contains(d.status())) continue;
    if (!request.account_id().empty() && d.account_id() != request.account_id()) continue;
    matching.append(&d);
  }
  // A QHash has no stable order, so paging needs a total one: latest paired_at first, ties by
  // ascending id. Devices b and a paired at 10:00 and c at 11:00 come out as c, a, b.
  std::sort(matching.begin(), matching.end(), [](const Device* x, const Device* y) {
    const QDateTime a = fromTs(x->paired_at());
    const QDateTime b = fromTs(y->paired_at());
    return a != b ? a > b : x->id() < y->id();
  });
  pb::ListDevicesResponse out;
  *out.mutable_meta() = responseMeta(call);
  out.set_next_page_token(pager.page(matching, [&out](const Device* d) { *out.add_devices() = *d; }));
  return out;
}

FakeStore::Device FakeStore::getDevice(const FakeActor& actor, const pb::GetDeviceRequest& request) {
  const Call call = admit(actor, Audience::Console);
  return deviceFor(call, R::q(request.device_id()));
}

pb::ListJournalResponse FakeStore::listJournal(const FakeActor& actor,
                                               const pb::ListJournalRequest& request) {
  const Call call = admit(actor, Audience::Console);
  const FakePager pager(request.page_token(), request.page_size(), {.fallback = 50, .most = 200});
  // Newest first, down to fromSeq.
  QList<const pb::JournalEntry*> matching;
  const QList<pb::JournalEntry>& rows = m_world.journal.rows();
  for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
    // Walking from the back, this break relies on the rows being kept in ascending seq. With rows
    // 1 to 5 and from_seq 3 it takes 5, 4 and 3, then stops at 2.
    if (it->seq() < request.from_seq()) break;
    if (R::q(it->operator_id()) != call.actor.operatorId) continue;
    if (!request.subject_id().empty() && it->subject_id() != request.subject_id()) continue;
    if (!request.actor().empty() && it->actor() != request.actor()) continue;
    matching.append(&*it);
  }
  pb::ListJournalResponse out;
  *out.mutable_meta() = responseMeta(call);
  // The head is that of the whole journal, not of the filtered rows, so it can be higher than the
  // seq of the first entry returned.
  out.set_head_seq(m_world.journal.headSeq());
  out.set_next_page_token(
      pager.page(matching, [&out](const pb::JournalEntry* row) { *out.add_entries() = *row; }));
  return out;
}
