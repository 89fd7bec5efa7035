// Proposals: opening them, listing them, deciding them and carrying out what they stand for, for
// the operators' proposals and the owners' alike.

#include <algorithm>

#include "core/api_exception.h"
#include "core/roles.h"
#include "fake/fake_pager.h"
#include "fake/fake_records.h"
#include "fake/fake_store.h"
#include "fake/fake_store_write.h"

namespace pb = varnet::activation::v1;

using R = FakeRecords;

// Keeps the two lists of proposals, the operators' and the owners', and turns an approved one into
// a change of the world. Opening a proposal stores what the user sees in a list and what is to be
// done in a separate map under the same identifier. A decision goes through decide, which checks
// who may decide, lets carryOut do the work on approval and only then records the outcome. The
// work uses the same checks and helpers as the direct writes on devices, run against the world as
// it is at approval. Owner actions share this path but skip the operator and role checks.
FakeStore::Proposal FakeStore::openProposal(const Call& call, const NewProposal& spec) {
  Proposal p;
  p.set_id(R::s(newId("prp_")));
  p.set_operator_id(R::s(call.actor.operatorId));
  p.set_action(R::s(spec.action));
  p.set_subject(R::s(spec.subject));
  p.set_summary(R::s(spec.summary));
  // decide compares the person deciding with this value, so it must name the person and not the
  // operator.
  p.set_proposer(R::s(call.actor.subject));
  p.set_state(pb::PROPOSAL_STATE_PROPOSED);
  *p.mutable_proposed_at() = ts(call.now);
  *p.mutable_expires_at() = ts(call.now.addSecs(kProposalLifetimeSeconds));
  // The action is kept apart from the proposal, so the listings do not show the stored request.
  // carryOut finds it again by the proposal's identifier.
  m_world.proposalActions.insert(R::q(p.id()), spec.carriedOut);
  // The journal gets the proposer's reason, or the summary when none was given, so the entry is
  // not left without an explanation. The proposal is then prepended, which keeps the lists newest
  // first.
  journal(call, QStringLiteral("proposal.create"), QStringLiteral("proposal"), R::q(p.id()), {}, {},
          spec.reason.isEmpty() ? spec.summary : spec.reason);
  (spec.owner ? m_world.ownerProposals : m_world.proposals).prepend(p);
  return p;
}

// The pointer leads into the list itself, so that decide can change the proposal in place. It
// holds only until the list next changes. The result is null if the identifier is not in the
// chosen list, even if the other list has it.
FakeStore::Proposal* FakeStore::findProposal(bool owner, const std::string& proposalId) {
  QList<Proposal>& list = owner ? m_world.ownerProposals : m_world.proposals;
  const auto it =
      std::find_if(list.begin(), list.end(), [&](const Proposal& p) { return p.id() == proposalId; });
  return it == list.end() ? nullptr : &*it;
}

pb::ListProposalsResponse FakeStore::listProposals(const FakeActor& actor,
                                                   const pb::ListProposalsRequest& request) {
  // Reading goes through admit and not through write, since nothing is changed.
  const Call call = admit(actor, Audience::Console);
  const FakePager pager(request.page_token(), request.page_size(), {.fallback = 100, .most = 500});
  // An empty list of states means no filter on the state.
  const QList<int> states(request.state().begin(), request.state().end());
  // Collects pointers, so that only the proposals on the requested page are copied. Nothing alters
  // the list while they are in use. Filtering comes before paging, so proposals of other operators
  // take up no room on a page.
  QList<const Proposal*> matching;
  for (const Proposal& p : std::as_const(m_world.proposals))
    if (R::q(p.operator_id()) == call.actor.operatorId && (states.isEmpty() || states.contains(p.state())))
      matching.append(&p);
  pb::ListProposalsResponse out;
  *out.mutable_meta() = responseMeta(call);
  out.set_next_page_token(pager.page(matching, [&out](const Proposal* p) { *out.add_proposals() = *p; }));
  return out;
}

FakeStore::Proposal FakeStore::decideProposal(const FakeActor& actor,
                                              const pb::DecideProposalRequest& request) {
  return write<Proposal>(
      actor, request, WriteRules{.method = "DecideProposal", .audience = Audience::Console},
      [&](const Call& call) {
        return decide(call, false, request.proposal_id(), request.approve(), R::q(request.reason()));
      });
}

// Decides operator and owner proposals alike; owner picks the list and the checks that apply. Each
// check comes before the first change to the proposal.
FakeStore::Proposal FakeStore::decide(const Call& call, bool owner, const std::string& proposalId,
                                      bool approve, const QString& reason) {
  const Proposal* found = findProposal(owner, proposalId);
  // A proposal of another operator gives the same answer as one that does not exist, so the caller
  // does not learn that it is there. Owner proposals are not bound to the caller's operator.
  if (!found || (!owner && R::q(found->operator_id()) != call.actor.operatorId))
    R::refuse(ApiException::kNotFound, QStringLiteral("proposal %1 not found").arg(R::q(proposalId)));
  // A copy: carrying the proposal out may add a proposal to the same list and move this one.
  const Proposal proposal = *found;
  // A proposal can be decided only once: as soon as it has left the proposed state, a second
  // decision is refused and nothing is carried out twice.
  if (proposal.state() != pb::PROPOSAL_STATE_PROPOSED)
    R::refuse(
        ApiException::kFailedPrecondition,
        QStringLiteral("proposal %1 is already %2").arg(R::q(proposalId), R::stateWord(proposal.state())),
        pb::ERROR_REASON_INVALID_STATE);
  // This applies to rejecting as well as approving, and it comes before the role check, so holding
  // the approver role does not help. The anomaly is noted first because the refusal throws.
  if (R::q(proposal.proposer()) == call.actor.subject) {
    addAnomaly(QStringLiteral("self_approval.refused"), call.actor.operatorId, R::q(proposalId),
               QStringLiteral("%1 tried to decide their own proposal").arg(call.actor.subject));
    R::refuse(ApiException::kPermissionDenied,
              QStringLiteral("%1 proposed %2; a second person must decide it")
                  .arg(call.actor.subject, R::q(proposalId)),
              pb::ERROR_REASON_SELF_APPROVAL);
  }
  // Owner proposals reach here only through the owners' own service, which already checked the role.
  if (!owner && !Roles::canDecideProposals(call.actor.role))
    R::refuse(ApiException::kPermissionDenied,
              QStringLiteral("deciding proposals needs the approver role; %1 holds %2")
                  .arg(call.actor.subject, call.actor.role),
              pb::ERROR_REASON_NEEDS_APPROVER);

  // The work comes before the state changes. If it is refused, say because the pairing code is no
  // longer open, the exception leaves here before the proposal is marked as approved. A rejection
  // carries nothing out.
  const std::optional<Device> result = approve ? carryOut(call, proposal) : std::nullopt;
  // Looked up afresh, because the work may have moved the entry. Approving the replacement of a
  // stolen device, for example, prepends a key rotation proposal to this same list, and the
  // earlier pointer would no longer be right.
  Proposal* decided = findProposal(owner, proposalId);
  decided->set_state(approve ? pb::PROPOSAL_STATE_APPROVED : pb::PROPOSAL_STATE_REJECTED);
  decided->set_decider(R::s(call.actor.subject));
  decided->set_decision_reason(R::s(reason));
  *decided->mutable_decided_at() = ts(call.now);
  // Set only when an approval produced or changed a device. Rejections, key rotations and owner
  // actions leave it unset.
  if (result) *decided->mutable_result() = *result;
  const Proposal out = *decided;
  // Comes after the entries written by the work itself, so the journal shows the change first and
  // then the approval that closed it.
  journal(call, approve ? QStringLiteral("proposal.approve") : QStringLiteral("proposal.reject"),
          QStringLiteral("proposal"), R::q(proposalId), {}, {}, reason);
  return out;
}

// Performs the stored action and returns the device it produced or changed, or nothing for actions
// that concern no single device. A refusal leaves as an exception, which decide lets through.
std::optional<FakeStore::Device> FakeStore::carryOut(const Call& call, const Proposal& proposal) {
  const FakeProposalAction action = m_world.proposalActions.value(R::q(proposal.id()));
  // Recorded as the reason for the change, so a journal entry leads back to the proposal that
  // allowed it.
  const QString approval = QStringLiteral("approved proposal %1").arg(R::q(proposal.id()));
  // Carried out in the proposer's operator, by the person who approved.
  Call as = call;
  // Only the operator is swapped. The subject and the time stay those of the approver, so open
  // pairings and rates are judged at the moment of approval.
  as.actor.operatorId = R::q(proposal.operator_id());
  switch (action.kind) {
    case FakeProposalAction::Kind::Activate: {
      pb::ActivateDeviceRequest request;
      request.ParseFromString(action.request);
      // Checked again because time has passed since the proposal: the code may have closed or the
      // account may have reached its limit. A failure here counts as an attempt on the code, just
      // as in a direct activation.
      const pb::ActivateDeviceRequest tidy = checkActivation(as, request);
      QStringList addons;
      for (const auto& a : tidy.addons()) addons.append(R::q(a));
      return pairNewDevice(as,
                           NewDevice{.code = R::q(tidy.pairing_code()),
                                     .label = R::q(tidy.label()),
                                     .accountId = R::q(tidy.account_ref()),
                                     .base = R::q(tidy.base_package()),
                                     .addons = addons,
                                     .replaces = {}},
                           approval);
    }
    case FakeProposalAction::Kind::Replace: {
      pb::ReplaceDeviceRequest request;
      request.ParseFromString(action.request);
      // The approving call is based on a proposal and names no device version in its rules, so the
      // version the proposer saw has to be checked here by hand.
      checkBasedOn(as, BasedOn{R::q(request.old_device_id()), request.expected_version()});
      checkReplacement(as, request);
      // Only the new device becomes the result. The old one is revoked all the same, and a key
      // rotation proposal that came of it stays in the list.
      return replaceNow(as, request, approval).first;
    }
    case FakeProposalAction::Kind::Remove: {
      pb::RemoveDeviceRequest request;
      request.ParseFromString(action.request);
      checkBasedOn(as, BasedOn{R::q(request.device_id()), request.expected_version()});
      // The status of the removed device comes back as the proposal's result.
      return removeNow(as, request, approval);
    }
    // The demo holds no keys to change here, so carrying out the rotation means writing it to the
    // journal.
    case FakeProposalAction::Kind::RotateKeys:
      journal(as, QStringLiteral("keys.rotate"), QStringLiteral("device"), action.subject, {}, {}, approval);
      return std::nullopt;
    case FakeProposalAction::Kind::Repair: {
      // Checked before anything is touched, so a refused repair leaves both the gateway view and
      // the differences as they were.
      if (m_gatewayOffline)
        R::refuse(ApiException::kUnavailable, QStringLiteral("the gateway cannot be reached to repair it"),
                  pb::ERROR_REASON_GATEWAY_UNREACHABLE);
      // The index operator creates an empty view if the operator has none yet, so the loop below
      // can fill it in either case.
      QHash<QString, GwDevice>& view = m_world.gateways[as.actor.operatorId];
      for (pb::Reconciliation& run : m_world.reconciliations) {
        if (R::q(run.id()) != action.subject) continue;
        // Repairs from the device records as they are now, not from the values noted in the
        // difference. If the run saw a device as active and it has been suspended since, the
        // gateway view gets suspended.
        for (pb::Difference& d : *run.mutable_differences()) {
          const QString id = R::q(d.device_id());
          const auto device = m_world.devices.constFind(id);
          // A device that is unknown or belongs to another operator has no place in this view and
          // is taken out. Otherwise the entry is added or overwritten whole, which covers a
          // missing device as well as a differing one.
          if (device == m_world.devices.constEnd() || R::q(device->operator_id()) != as.actor.operatorId)
            view.remove(id);
          else
            view.insert(id, GwDevice{.basePackage = R::q(device->base_package()),
                                     .addons = R::addonsOf(*device),
                                     .status = device->status()});
          d.set_repaired(true);
        }
      }
      journal(as, QStringLiteral("reconciliation.repair"), QStringLiteral("reconciliation"), action.subject,
              {}, {}, approval);
      return std::nullopt;
    }
    // Freezing and unfreezing set a single flag. The two JSON texts give the journal the state
    // before and after.
    case FakeProposalAction::Kind::Freeze:
      m_world.frozen = true;
      journal(as, QStringLiteral("service.freeze"), QStringLiteral("service"), QStringLiteral("activation"),
              R"({"frozen":false})", R"({"frozen":true})", approval);
      return std::nullopt;
    case FakeProposalAction::Kind::Unfreeze:
      m_world.frozen = false;
      journal(as, QStringLiteral("service.unfreeze"), QStringLiteral("service"), QStringLiteral("activation"),
              R"({"frozen":true})", R"({"frozen":false})", approval);
      return std::nullopt;
    case FakeProposalAction::Kind::RevokeAppCredentials:
      m_world.appCredentialsRevoked = true;
      for (pb::Credential& c : m_world.credentials) {
        // Credentials of other roles and those no longer active are left alone, so they get no
        // change record and no journal entry.
        if (c.role() != "application" || c.status() != "active") continue;
        // The status changes before the credential is copied into the change record, so the record
        // shows it as already revoked.
        c.set_status("revoked");
        pb::CredentialChange change;
        *change.mutable_credential() = c;
        change.set_change("revoked");
        change.set_by(R::s(as.actor.subject));
        *change.mutable_at() = ts(as.now);
        m_world.credentialChanges.append(change);
        journal(as, QStringLiteral("credential.revoked"), QStringLiteral("credential"), R::q(c.id()), {}, {},
                approval);
      }
      return std::nullopt;
  }
  // The switch has no default, so a compiler can warn when a new kind is added without a case.
  // This return covers a value that matches none of them.
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The owners' stop actions: each is a proposal that a second owner decides

namespace {

struct OwnerActionText {
  QString action;
  QString summary;
};

// Gives the action name and summary for an owner action. The default stands for the revocation of
// the application credentials, so a further owner action needs its own case here, or it would be
// proposed under that name.
OwnerActionText textOf(FakeProposalAction::Kind kind) {
  switch (kind) {
    case FakeProposalAction::Kind::Freeze:
      return {QStringLiteral("service.freeze"),
              QStringLiteral("Freeze the activation service: every write refused, viewing untouched")};
    case FakeProposalAction::Kind::Unfreeze:
      return {QStringLiteral("service.unfreeze"),
              QStringLiteral("Leave safe mode: the activation service accepts writes again")};
    default:
      return {QStringLiteral("credentials.revoke_application"),
              QStringLiteral("Revoke the application credentials: the operator console is cut off; gateways "
                             "keep enforcing")};
  }
}

}  // namespace

// One body for the three stop actions. The request type varies, but apart from being passed to
// write it only has to offer a reason.
template <class Request>
FakeStore::Proposal FakeStore::ownerAction(const FakeActor& actor, const Request& request, const char* method,
                                           FakeProposalAction::Kind kind) {
  // The whileFrozen flag lets these through in safe mode. Without it, nobody could propose to
  // leave that mode once the service is frozen.
  return write<Proposal>(
      actor, request, WriteRules{.method = method, .audience = Audience::Owner, .whileFrozen = true},
      [&](const Call& call) {
        const OwnerActionText text = textOf(kind);
        // An action that would change nothing is refused when proposed, so the owners are not
        // asked to decide on it.
        if (kind == FakeProposalAction::Kind::Freeze && m_world.frozen)
          R::refuse(ApiException::kFailedPrecondition, QStringLiteral("the service is already frozen"),
                    pb::ERROR_REASON_INVALID_STATE);
        if (kind == FakeProposalAction::Kind::Unfreeze && !m_world.frozen)
          R::refuse(ApiException::kFailedPrecondition, QStringLiteral("the service is not frozen"),
                    pb::ERROR_REASON_INVALID_STATE);
        if (kind == FakeProposalAction::Kind::RevokeAppCredentials && m_world.appCredentialsRevoked)
          R::refuse(ApiException::kFailedPrecondition,
                    QStringLiteral("the application credentials are already revoked"),
                    pb::ERROR_REASON_INVALID_STATE);
        // At most one open proposal per action, matched by its name. An open freeze therefore
        // blocks a second freeze but not a proposal to revoke the credentials.
        for (const Proposal& p : std::as_const(m_world.ownerProposals))
          if (p.state() == pb::PROPOSAL_STATE_PROPOSED && R::q(p.action()) == text.action)
            R::refuse(ApiException::kFailedPrecondition,
                      QStringLiteral("%1 is already proposed (%2) and waiting for a decision")
                          .arg(text.action, R::q(p.id())),
                      pb::ERROR_REASON_INVALID_STATE);
        // The owner flag puts the proposal in the owners' list. Subject and request stay empty
        // because the kind alone tells carryOut what to do.
        return openProposal(
            call, NewProposal{.action = text.action,
                              .subject = {},
                              .summary = text.summary,
                              .carriedOut = FakeProposalAction{.kind = kind, .request = {}, .subject = {}},
                              .owner = true,
                              .reason = R::q(request.reason())});
      });
}

FakeStore::Proposal FakeStore::freeze(const FakeActor& actor, const pb::FreezeRequest& request) {
  return ownerAction(actor, request, "Freeze", FakeProposalAction::Kind::Freeze);
}

FakeStore::Proposal FakeStore::unfreeze(const FakeActor& actor, const pb::UnfreezeRequest& request) {
  return ownerAction(actor, request, "Unfreeze", FakeProposalAction::Kind::Unfreeze);
}

FakeStore::Proposal FakeStore::revokeApplicationCredentials(
    const FakeActor& actor, const pb::RevokeApplicationCredentialsRequest& request) {
  return ownerAction(actor, request, "RevokeApplicationCredentials",
                     FakeProposalAction::Kind::RevokeAppCredentials);
}

// Returns the matching owner proposals in one answer, newest first, without paging. They are not
// filtered by operator, since they concern the service as a whole.
pb::ListOwnerProposalsResponse FakeStore::listOwnerProposals(const FakeActor& actor,
                                                             const pb::ListOwnerProposalsRequest& request) {
  const Call call = admit(actor, Audience::Owner);
  const QList<int> states(request.state().begin(), request.state().end());
  pb::ListOwnerProposalsResponse out;
  *out.mutable_meta() = responseMeta(call);
  for (const Proposal& p : std::as_const(m_world.ownerProposals))
    if (states.isEmpty() || states.contains(p.state())) *out.add_proposals() = p;
  return out;
}

FakeStore::Proposal FakeStore::decideOwnerProposal(const FakeActor& actor,
                                                   const pb::DecideOwnerProposalRequest& request) {
  // Deciding must work while frozen too, or an approved freeze could not be lifted: leaving safe
  // mode needs a second owner's decision.
  return write<Proposal>(
      actor, request,
      WriteRules{.method = "DecideOwnerProposal", .audience = Audience::Owner, .whileFrozen = true},
      [&](const Call& call) {
        // Passing true makes decide search the owners' list and skip the operator and approver
        // role checks. The bar on deciding one's own proposal still holds.
        return decide(call, true, request.proposal_id(), request.approve(), R::q(request.reason()));
      });
}
