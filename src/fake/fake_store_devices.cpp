// The writes on devices. Each direct write and the carrying out of its approved proposal share
// one body: the same tidying of the request, the same checks and the same traces.

#include <algorithm>
#include <set>

#include "core/api_exception.h"
#include "fake/fake_records.h"
#include "fake/fake_rules.h"
#include "fake/fake_store.h"
#include "fake/fake_store_write.h"

namespace pb = varnet::activation::v1;

using R = FakeRecords;

namespace {

// Carries out the changes to devices: activation, package change, suspension, resumption,
// replacement, revocation and removal. Activation and replacement run their checks first and then
// split on requiresApprover, either opening a proposal that holds the serialised request or
// changing the world at once. Package change, suspension, resumption and revocation take effect
// directly, while removal only opens a proposal. The helpers pairNewDevice, replaceNow, revokeNow
// and removeNow do the work without repeating their callers' checks, so a check must come before
// them on the direct path and on the approval path alike. Revoking a stolen or compromised device
// also opens a proposal to rotate keys.
QStringList sortedAddons(const google::protobuf::RepeatedPtrField<std::string>& addons) {
  QStringList out;
  for (const auto& a : addons) out.append(R::q(a));
  out.removeDuplicates();
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Activation

pb::ActivateDeviceRequest FakeStore::checkActivation(const Call& call,
                                                     const pb::ActivateDeviceRequest& request) {
  // Works on a copy and returns it, because the tidied form is what gets paired or serialised into
  // a proposal. Tidying twice gives the same result, so the approval path can pass a stored
  // request through here again.
  pb::ActivateDeviceRequest tidy = request;
  // Without this the meta of the proposing call would be serialised into the proposal along with
  // the request.
  tidy.clear_meta();
  tidy.set_pairing_code(R::s(R::q(request.pairing_code()).trimmed()));
  tidy.set_label(R::s(R::q(request.label()).trimmed()));
  tidy.set_account_ref(R::s(R::q(request.account_ref()).trimmed()));
  tidy.clear_addons();
  // The list is cleared first because add_addons appends. Add-ons "b", "a", "b" end up as "a",
  // "b", so order and repeats in the request make no difference.
  for (const QString& a : sortedAddons(request.addons())) tidy.add_addons(R::s(a));

  const QString code = R::q(tidy.pairing_code());
  // The label was trimmed above, so one made of blanks is refused as well. This check stands
  // outside the try block, so a missing label does not count as a failed attempt on the code.
  if (tidy.label().empty()) R::refuse(R::kInvalidArgument, QStringLiteral("a label is required"));
  const FakeRules rules(m_world);
  FakeRules::checkCodeFormat(code);
  rules.checkGatewayReachable(m_gatewayOffline, call.actor.operatorId);
  FakeRules::checkPairingOpen(pairingFor(call.actor.operatorId, code), code, call.now);
  // Only a refusal from the package or account checks counts as a failed attempt. By this point
  // the code is known to be well formed and its pairing open, so there is a pairing to count
  // against. The rethrow passes the original error on to the caller.
  try {
    rules.checkPackages(R::q(tidy.base_package()), sortedAddons(tidy.addons()));
    rules.checkAccountLimit(call.actor.operatorId, R::q(tidy.account_ref()));
  } catch (const ApiException&) {
    countFailedAttempt(call.actor.operatorId, code);
    throw;
  }
  return tidy;
}

pb::ActivateDeviceResponse FakeStore::activateDevice(const FakeActor& actor,
                                                     const pb::ActivateDeviceRequest& request) {
  return write<pb::ActivateDeviceResponse>(
      actor, request, WriteRules{.method = "ActivateDevice"}, [&](const Call& call) {
        // The checks run before the split, so a proposal is opened only for a request that could
        // be carried out now. They run again on approval, since the world may have changed in
        // between.
        const pb::ActivateDeviceRequest tidy = checkActivation(call, request);
        const QString code = R::q(tidy.pairing_code());
        pb::ActivateDeviceResponse out;
        *out.mutable_meta() = responseMeta(call);
        // The response carries either a proposal or a device. In the proposal case no device is
        // created and the pairing is not marked as completed; that waits for carryOut.
        if (requiresApprover(call.actor.operatorId)) {
          *out.mutable_proposal() = openProposal(
              call, NewProposal{.action = QStringLiteral("device.activate"),
                                .subject = code,
                                .summary = QStringLiteral("Activate \"%1\" with %2 (code %3)")
                                               .arg(R::q(tidy.label()),
                                                    R::packageSet(R::q(tidy.base_package()),
                                                                  sortedAddons(tidy.addons())),
                                                    code),
                                .carriedOut = FakeProposalAction{.kind = FakeProposalAction::Kind::Activate,
                                                                 .request = tidy.SerializeAsString(),
                                                                 .subject = code}});
        } else {
          *out.mutable_device() = pairNewDevice(call,
                                                NewDevice{.code = code,
                                                          .label = R::q(tidy.label()),
                                                          .accountId = R::q(tidy.account_ref()),
                                                          .base = R::q(tidy.base_package()),
                                                          .addons = sortedAddons(tidy.addons()),
                                                          .replaces = {}},
                                                QStringLiteral("activated from code %1").arg(code));
        }
        return out;
      });
}

// Creates the device record and everything that goes with it, for a plain activation and for a
// replacement. It checks nothing itself: callers run checkActivation or checkReplacement first.
FakeStore::Device FakeStore::pairNewDevice(const Call& call, const NewDevice& spec, const QString& reason) {
  Device device;
  device.set_id(R::s(newId("dev_")));
  device.set_operator_id(R::s(call.actor.operatorId));
  QString account = spec.accountId;
  // Without an account reference one is made up from the first three letters of the operator's
  // name and a random number. The upper bound is exclusive, so the number has six digits: an
  // operator named "Example" might get "EXA-482913".
  if (account.isEmpty()) {
    const pb::Operator* op = operatorRecord(call.actor.operatorId);
    account = R::q(op->name()).left(3).toUpper() + QLatin1Char('-') +
              QString::number(m_random.bounded(100000, 1000000));
  }
  device.set_account_id(R::s(account));
  device.set_label(R::s(spec.label));
  device.set_base_package(R::s(spec.base));
  for (const QString& a : spec.addons) device.add_addons(R::s(a));
  // The device counts as active at once, while its push stays pending until the sync scheduled
  // below has been dealt with.
  device.set_status(pb::DEVICE_STATUS_ACTIVE);
  device.mutable_push()->set_state(pb::PUSH_STATE_PENDING);
  // Versions start at 1. Later writes name the version they are based on through expected_version.
  device.set_version(1);
  *device.mutable_paired_at() = ts(call.now);
  *device.mutable_last_seen() = ts(call.now);
  device.set_replaces(R::s(spec.replaces));
  // The local class is listed twice on purpose of weight: two draws in four give local, one
  // regional and one distant. The bound of 4 below must match the length of this array.
  static const pb::LatencyClass kLatency[] = {pb::LATENCY_CLASS_LOCAL, pb::LATENCY_CLASS_LOCAL,
                                              pb::LATENCY_CLASS_REGIONAL, pb::LATENCY_CLASS_DISTANT};
  device.set_latency_class(kLatency[m_random.bounded(4)]);
  // Ties the pairing to the device it produced, so the identifier has to be set before this step.
  // If no pairing is found for the operator and code, the step is skipped.
  if (FakePairing* pairing = pairingFor(call.actor.operatorId, spec.code))
    pairing->pairing.set_completed_device_id(device.id());
  // The journal tells a replacement from an activation by whether replaces is filled. The state
  // before is empty because the device did not exist.
  journalDevice(
      call, spec.replaces.isEmpty() ? QStringLiteral("device.activate") : QStringLiteral("device.replace"),
      {}, device, reason);
  // The record goes into the map before the sync is scheduled, because scheduleSync is given only
  // the identifier and not the device.
  m_world.devices.insert(R::q(device.id()), device);
  // The event is the same for a new device and a replacement; only the journal tells the two
  // apart.
  emitEvent(QStringLiteral("device.activated"), device);
  scheduleSync(R::q(device.id()));
  return device;
}

// ---------------------------------------------------------------------------------------------
// Package, suspension, resumption

pb::SetPackageResponse FakeStore::setPackage(const FakeActor& actor, const pb::SetPackageRequest& request) {
  // Changes the base package and, if asked, the add-ons, without going through a proposal.
  const QString deviceId = R::q(request.device_id());
  return write<pb::SetPackageResponse>(
      actor, request,
      WriteRules{.method = "SetPackage", .basedOn = BasedOn{deviceId, request.expected_version()}},
      [&](const Call& call) {
        // The set_addons flag tells "leave the add-ons alone" from "remove them all", which an
        // empty repeated field cannot do by itself. For a device holding "a", an empty list with
        // the flag set leaves no add-ons, and without the flag "a" stays.
        const QStringList addons =
            request.set_addons() ? sortedAddons(request.addons()) : R::addonsOf(deviceFor(call, deviceId));
        // The check sees the set the device will end up with, so add-ons that are kept are checked
        // together with the new base package. It runs before changeDevice, so a refusal leaves the
        // device as it was.
        FakeRules(m_world).checkPackages(R::q(request.base_package()), addons);
        pb::SetPackageResponse out;
        *out.mutable_meta() = responseMeta(call);
        *out.mutable_device() = changeDevice(call, deviceId,
                                             DeviceChange{.action = QStringLiteral("device.set_package"),
                                                          .event = QStringLiteral("device.package_changed"),
                                                          .reason = R::q(request.reason()),
                                                          .apply = [&](Device& d) {
                                                            // The add-ons are replaced as a whole. Without the
                                                            // clear, the new ones would be appended to those
                                                            // already on the device.
                                                            d.set_base_package(request.base_package());
                                                            d.clear_addons();
                                                            for (const QString& a : addons)
                                                              d.add_addons(R::s(a));
                                                          }});
        return out;
      });
}

// Suspends an active device. The opposite step is resumeDevice, which also accepts dormant
// devices.
FakeStore::Device FakeStore::suspendDevice(const FakeActor& actor, const pb::SuspendDeviceRequest& request) {
  const QString deviceId = R::q(request.device_id());
  return write<Device>(
      actor, request,
      WriteRules{.method = "SuspendDevice", .basedOn = BasedOn{deviceId, request.expected_version()}},
      [&](const Call& call) {
        const Device& device = deviceFor(call, deviceId);
        // The state is checked before the reason, so a device that is already suspended gets the
        // state error even if the reason is missing too.
        if (device.status() != pb::DEVICE_STATUS_ACTIVE)
          R::refuse(ApiException::kFailedPrecondition,
                    QStringLiteral("only an active device can be suspended; %1 is %2")
                        .arg(deviceId, R::statusWord(device.status())),
                    pb::ERROR_REASON_INVALID_STATE);
        // A reason of blanks counts as none. Trimming is only for this test; the reason is passed
        // on as it was sent.
        if (R::q(request.reason()).trimmed().isEmpty())
          R::refuse(R::kInvalidArgument, QStringLiteral("a reason is required to suspend a device"));
        return changeDevice(
            call, deviceId,
            DeviceChange{.action = QStringLiteral("device.suspend"),
                         .event = QStringLiteral("device.suspended"),
                         .reason = R::q(request.reason()),
                         .apply = [](Device& d) { d.set_status(pb::DEVICE_STATUS_SUSPENDED); }});
      });
}

// Brings a suspended or dormant device back to active. Unlike a suspension, it needs no reason.
FakeStore::Device FakeStore::resumeDevice(const FakeActor& actor, const pb::ResumeDeviceRequest& request) {
  const QString deviceId = R::q(request.device_id());
  return write<Device>(
      actor, request,
      WriteRules{.method = "ResumeDevice", .basedOn = BasedOn{deviceId, request.expected_version()}},
      [&](const Call& call) {
        const Device& device = deviceFor(call, deviceId);
        // Both states lead back to active. Any other one is refused, so a revoked or removed
        // device cannot be revived this way, and resuming an active device is an error and not a
        // silent success.
        if (device.status() != pb::DEVICE_STATUS_SUSPENDED && device.status() != pb::DEVICE_STATUS_DORMANT)
          R::refuse(ApiException::kFailedPrecondition,
                    QStringLiteral("only a suspended or dormant device can be resumed; %1 is %2")
                        .arg(deviceId, R::statusWord(device.status())),
                    pb::ERROR_REASON_INVALID_STATE);
        return changeDevice(call, deviceId,
                            DeviceChange{.action = QStringLiteral("device.resume"),
                                         .event = QStringLiteral("device.resumed"),
                                         .reason = R::q(request.reason()),
                                         .apply = [](Device& d) { d.set_status(pb::DEVICE_STATUS_ACTIVE); }});
      });
}

// ---------------------------------------------------------------------------------------------
// Replacement and revocation

void FakeStore::checkReplacement(const Call& call, const pb::ReplaceDeviceRequest& request) {
  // Trimmed only for these checks. The request itself stays as it was, which is why replaceNow
  // trims the code once more.
  const QString code = R::q(request.pairing_code()).trimmed();
  const FakeRules rules(m_world);
  FakeRules::checkCodeFormat(code);
  // Unspecified is the value of a field left unset, so this catches a caller who gave no reason.
  // The reason matters later, because it decides in revokeNow whether keys must be rotated.
  if (request.reason() == pb::REVOKE_REASON_UNSPECIFIED)
    R::refuse(R::kInvalidArgument, QStringLiteral("a revoke reason is required for the old device"));
  rules.checkGatewayReachable(m_gatewayOffline, call.actor.operatorId);
  FakeRules::checkPairingOpen(pairingFor(call.actor.operatorId, code), code, call.now);
  // The lookup of the old device and the rate check both stand inside the try, so a refusal from
  // either counts as a failed attempt on the code. The earlier checks do not count.
  try {
    rules.checkReplacementRate(deviceFor(call, R::q(request.old_device_id())), call.now);
  } catch (const ApiException&) {
    countFailedAttempt(call.actor.operatorId, code);
    throw;
  }
}

// Swaps an old device for the one showing the pairing code. The new device takes over the old
// one's account and packages, and the old one is revoked.
pb::ReplaceDeviceResponse FakeStore::replaceDevice(const FakeActor& actor,
                                                   const pb::ReplaceDeviceRequest& request) {
  const QString oldId = R::q(request.old_device_id());
  return write<pb::ReplaceDeviceResponse>(
      actor, request,
      WriteRules{.method = "ReplaceDevice", .basedOn = BasedOn{oldId, request.expected_version()}},
      [&](const Call& call) {
        // Runs ahead of both branches, and again in carryOut when a proposal is approved.
        checkReplacement(call, request);
        pb::ReplaceDeviceResponse out;
        *out.mutable_meta() = responseMeta(call);
        if (requiresApprover(call.actor.operatorId)) {
          const Device old = deviceFor(call, oldId);
          // The stored request is not tidied, so replaceNow does that on approval. It keeps
          // expected_version, which carryOut hands to checkBasedOn, so the approval is held to the
          // version of the old device that the proposer saw.
          pb::ReplaceDeviceRequest kept = request;
          kept.clear_meta();
          *out.mutable_old_device() = old;
          *out.mutable_proposal() = openProposal(
              call,
              NewProposal{
                  .action = QStringLiteral("device.replace"),
                  .subject = oldId,
                  .summary =
                      QStringLiteral("Replace %1 (%2) by the television showing %3; revoke the old one as %4")
                          .arg(oldId, R::q(old.label()), R::q(request.pairing_code()).trimmed(),
                               R::revokeWord(request.reason())),
                  .carriedOut = FakeProposalAction{.kind = FakeProposalAction::Kind::Replace,
                                                   .request = kept.SerializeAsString(),
                                                   .subject = oldId}});
        } else {
          // The old device in the response is the one after revocation, whereas the proposal
          // branch returns it unchanged.
          const auto [fresh, revocation] =
              replaceNow(call, request, QStringLiteral("replaces %1").arg(oldId));
          *out.mutable_new_device() = fresh;
          *out.mutable_old_device() = revocation.device;
          // Filled only when the revoke reason was stolen or compromised. The proposal is already
          // in the store's list; this just shows it to the caller.
          if (revocation.keyRotation) *out.mutable_key_rotation_proposal() = *revocation.keyRotation;
        }
        return out;
      });
}

// Pairs the new device first and then revokes the old one, because the revocation records the new
// identifier as its successor. After both steps each device points to the other through replaces
// and replaced_by.
std::pair<FakeStore::Device, FakeStore::Revocation> FakeStore::replaceNow(
    const Call& call, const pb::ReplaceDeviceRequest& request, const QString& reason) {
  // A copy, because pairNewDevice inserts into the device map and a reference into that map might
  // not survive it. The old values are still needed afterwards.
  const Device old = deviceFor(call, R::q(request.old_device_id()));
  // A blank label means the new device inherits the old one's. Account, base package and add-ons
  // come from the old device in any case.
  const QString label = R::q(request.label()).trimmed();
  const Device fresh = pairNewDevice(call,
                                     NewDevice{.code = R::q(request.pairing_code()).trimmed(),
                                               .label = label.isEmpty() ? R::q(old.label()) : label,
                                               .accountId = R::q(old.account_id()),
                                               .base = R::q(old.base_package()),
                                               .addons = R::addonsOf(old),
                                               .replaces = R::q(old.id())},
                                     reason);
  return {fresh, revokeNow(call, R::q(old.id()), request.reason(), R::q(request.reference()).trimmed(),
                           R::q(fresh.id()))};
}

// Revokes without a replacement and without waiting for approval, even where the operator
// otherwise needs an approver.
FakeStore::Device FakeStore::revokeDevice(const FakeActor& actor, const pb::RevokeDeviceRequest& request) {
  const QString deviceId = R::q(request.device_id());
  return write<Device>(
      actor, request,
      WriteRules{.method = "RevokeDevice", .basedOn = BasedOn{deviceId, request.expected_version()}},
      [&](const Call& call) {
        if (request.reason() == pb::REVOKE_REASON_UNSPECIFIED)
          R::refuse(R::kInvalidArgument, QStringLiteral("a revoke reason is required"));
        // The empty last argument means that no device takes over. Only the device is returned,
        // but a key rotation proposal opened on the way is in the store and shows up in
        // listProposals.
        return revokeNow(call, deviceId, request.reason(), R::q(request.reference()).trimmed(), {}).device;
      });
}

// Shared by plain revocation and replacement. The revocation takes effect at once, while the key
// rotation it may call for is only proposed.
FakeStore::Revocation FakeStore::revokeNow(const Call& call, const QString& deviceId, pb::RevokeReason reason,
                                           const QString& reference, const QString& replacedBy) {
  // The recorded reason is the enum's name, followed by the reference if there is one:
  // REVOKE_REASON_STOLEN with reference "case 12" becomes "REVOKE_REASON_STOLEN · case 12".
  const QString reasonName = R::q(pb::RevokeReason_Name(reason));
  Revocation out;
  out.device = changeDevice(
      call, deviceId,
      DeviceChange{
          .action = QStringLiteral("device.revoke"),
          .event = QStringLiteral("device.revoked"),
          .reason = reference.isEmpty() ? reasonName : reasonName + QStringLiteral(" · ") + reference,
          .apply = [&](Device& d) {
            // The status, reason and reference are set on each revocation, the reference even when
            // empty. The link to a successor is written only when there is one.
            d.set_status(pb::DEVICE_STATUS_REVOKED);
            d.set_revoke_reason(reason);
            d.set_revoke_reference(R::s(reference));
            if (!replacedBy.isEmpty()) d.set_replaced_by(R::s(replacedBy));
          }});
  // For the other reasons the work ends here and keyRotation stays empty, which callers read as
  // "no rotation proposed".
  if (reason != pb::REVOKE_REASON_STOLEN && reason != pb::REVOKE_REASON_COMPROMISED) return out;

  // The bundles the device held may have leaked with it.
  const Device& device = out.device;
  // A set, because packages may share bundles: a base with "x" and "y" and an add-on with "y" and
  // "z" give "x", "y", "z". It also keeps the names in the summary in a stable order.
  std::set<std::string> bundles;
  for (const pb::Package& p : m_world.packages)
    if (p.id() == device.base_package() || std::count(device.addons().begin(), device.addons().end(), p.id()))
      bundles.insert(p.bundles().begin(), p.bundles().end());
  QStringList names;
  for (const std::string& b : bundles) names.append(R::q(b));
  // The proposer is whoever is acting in this call. When the revocation comes from an approved
  // replacement, that is the approver, who then cannot decide the rotation as well. The request
  // stays empty because carryOut needs only the subject for this kind.
  out.keyRotation = openProposal(
      call,
      NewProposal{.action = QStringLiteral("keys.rotate"),
                  .subject = deviceId,
                  .summary = QStringLiteral("Rotate the keys of %1 (held by %2, revoked as %3)")
                                 .arg(names.join(QStringLiteral(", ")), deviceId, R::revokeWord(reason)),
                  .carriedOut = FakeProposalAction{
                      .kind = FakeProposalAction::Kind::RotateKeys, .request = {}, .subject = deviceId}});
  return out;
}

// ---------------------------------------------------------------------------------------------
// Removal: always a proposal; the approval is what removes

FakeStore::Proposal FakeStore::removeDevice(const FakeActor& actor, const pb::RemoveDeviceRequest& request) {
  const QString deviceId = R::q(request.device_id());
  return write<Proposal>(
      actor, request,
      WriteRules{.method = "RemoveDevice", .basedOn = BasedOn{deviceId, request.expected_version()}},
      [&](const Call& call) {
        // Allows one open removal per device, and the error names the one that is waiting. A
        // removal that was decided or has otherwise left the proposed state no longer blocks a new
        // one.
        for (const Proposal& p : std::as_const(m_world.proposals))
          if (p.state() == pb::PROPOSAL_STATE_PROPOSED && p.action() == "device.remove" &&
              R::q(p.subject()) == deviceId)
            R::refuse(ApiException::kFailedPrecondition,
                      QStringLiteral("a removal of %1 is already waiting for a decision (%2)")
                          .arg(deviceId, R::q(p.id())),
                      pb::ERROR_REASON_INVALID_STATE);
        // The copy keeps expected_version for the check that carryOut makes before the removal.
        pb::RemoveDeviceRequest kept = request;
        kept.clear_meta();
        // There is no requiresApprover test here, so the proposal is opened for each operator. The
        // caller's reason goes into the journal entry for the proposal.
        return openProposal(
            call,
            NewProposal{
                .action = QStringLiteral("device.remove"),
                .subject = deviceId,
                .summary =
                    QStringLiteral("Remove %1 (%2)").arg(deviceId, R::q(deviceFor(call, deviceId).label())),
                .carriedOut = FakeProposalAction{.kind = FakeProposalAction::Kind::Remove,
                                                 .request = kept.SerializeAsString(),
                                                 .subject = deviceId},
                .reason = R::q(request.reason())});
      });
}

// Marks the device as removed and does not erase its record. It is reached through an approved
// proposal, so the reason passed in names that proposal and not the one the proposer gave.
FakeStore::Device FakeStore::removeNow(const Call& call, const pb::RemoveDeviceRequest& request,
                                       const QString& reason) {
  return changeDevice(call, R::q(request.device_id()),
                      DeviceChange{.action = QStringLiteral("device.remove"),
                                   .event = QStringLiteral("device.removed"),
                                   .reason = reason,
                                   .apply = [](Device& d) { d.set_status(pb::DEVICE_STATUS_REMOVED); }});
}
