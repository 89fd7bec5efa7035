/*
 * Turns the steps of an invented past into protobuf records and matching journal rows. A device
 * change or a proposal step edits the record it is given and queues a dated row in m_rows; nothing
 * reaches the world's journal until finishJournal sorts the queue. Parts may therefore tell their
 * stories in whatever order suits them. Ids come from the shared generator, so adding, dropping or
 * moving a call shifts the draws after it and changes the seeded world.
 */
#include "fake/fake_seed_builder.h"

#include <algorithm>

#include "fake/fake_store.h"
#include "fake/fake_world.h"

namespace pb = varnet::activation::v1;

namespace {

// Exactly 32 characters, matching the bound in id(); i, l, o and u are left out.
const char kIdAlphabet[] = "0123456789abcdefghjkmnpqrstvwxyz";

}  // namespace

QString FakeSeedBuilder::id(const char* prefix) {
  QString out = QLatin1String(prefix);
  for (int i = 0; i < 10; ++i) out += QLatin1Char(kIdAlphabet[m_random.bounded(32)]);
  return out;
}

// Reads the world's users, so they must be filled in before rows are added; an actor not found
// there gets the fallback address.
QString FakeSeedBuilder::addressOf(const QString& user) const {
  if (user == QLatin1String("system")) return QStringLiteral("127.0.0.1");
  for (const FakeUser& u : m_world.users)
    if (u.name == user) return u.address;
  return QStringLiteral("10.0.0.5");
}

void FakeSeedBuilder::addRow(const QDateTime& at, const QString& operatorId, const QString& actor,
                             const QString& action, const QString& subjectType, const QString& subjectId,
                             const std::string& before, const std::string& after, const QString& reason) {
  pb::JournalEntry row;
  row.set_operator_id(operatorId.toStdString());
  row.set_actor(actor.toStdString());
  row.set_action(action.toStdString());
  row.set_subject_type(subjectType.toStdString());
  row.set_subject_id(subjectId.toStdString());
  row.set_before_json(before);
  row.set_after_json(after);
  row.set_reason(reason.toStdString());
  // Ten draws per row, so one extra journal row alters all that is drawn after it.
  row.set_request_id(id("req_").toStdString());
  row.set_remote_addr(addressOf(actor).toStdString());
  *row.mutable_at() = FakeStore::ts(at);
  m_rows.append(Row{.at = at, .entry = std::move(row)});
}

void FakeSeedBuilder::change(pb::Device& device, const QDateTime& at, const QString& actor,
                             const QString& action, const QString& reason,
                             const std::function<void(pb::Device&)>& apply) {
  // Copied before apply edits the device in place; the row needs both states.
  const pb::Device before = device;
  apply(device);
  device.set_version(device.version() + 1);
  const QString deviceId = QString::fromStdString(device.id());
  addRow(at, QString::fromStdString(device.operator_id()), actor, action, QStringLiteral("device"), deviceId,
         before.id().empty() ? std::string() : FakeStore::deviceJson(before), FakeStore::deviceJson(device),
         reason);
  // Overwritten by each change, so after a device's last one these hold its final date and the
  // record just before it.
  m_lastChange[deviceId] = at;
  m_beforeLast[deviceId] = before;
}

pb::Proposal FakeSeedBuilder::proposal(const QString& operatorId, const QString& action,
                                       const QString& subject, const QString& summary,
                                       const QString& proposer, const QDateTime& at) {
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
  // Only the row is queued here; the caller must store the returned proposal in the world itself.
  addRow(at, operatorId, proposer, QStringLiteral("proposal.create"), QStringLiteral("proposal"),
         QString::fromStdString(p.id()), {}, {}, summary);
  return p;
}

// Approving does not carry out the action: the caller makes the device change and fills in the
// result.
void FakeSeedBuilder::decide(pb::Proposal& p, bool approve, const QString& decider, const QString& reason,
                             const QDateTime& at) {
  p.set_state(approve ? pb::PROPOSAL_STATE_APPROVED : pb::PROPOSAL_STATE_REJECTED);
  p.set_decider(decider.toStdString());
  p.set_decision_reason(reason.toStdString());
  *p.mutable_decided_at() = FakeStore::ts(at);
  addRow(at, QString::fromStdString(p.operator_id()), decider,
         approve ? QStringLiteral("proposal.approve") : QStringLiteral("proposal.reject"),
         QStringLiteral("proposal"), QString::fromStdString(p.id()), {}, {}, reason);
}

void FakeSeedBuilder::expire(pb::Proposal& p) {
  // Dated by the proposal's own deadline, so expires_at must be set already.
  const QDateTime at = FakeStore::fromTs(p.expires_at());
  p.set_state(pb::PROPOSAL_STATE_EXPIRED);
  addRow(at, QString::fromStdString(p.operator_id()), QStringLiteral("system"),
         QStringLiteral("proposal.expire"), QStringLiteral("proposal"), QString::fromStdString(p.id()), {},
         {}, QStringLiteral("not decided within 24 hours"));
}

void FakeSeedBuilder::finishJournal() {
  // Stable, because rows may share a moment: an approval and the removal it causes must stay in
  // the order they were added.
  std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row& x, const Row& y) { return x.at < y.at; });
  for (Row& r : m_rows) m_world.journal.append(std::move(r.entry));
  m_rows.clear();
}
