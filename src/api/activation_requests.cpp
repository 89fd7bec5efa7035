/*
 * Turns the arguments of an activation operation into its protobuf request and stops there:
 * nothing is sent, checked or remembered between calls. Text goes through utf8 and string lists
 * through fillList, while versions, flags and enum values are copied as they are. Page sizes come
 * from the header's constants, so a caller chooses the page token at most.
 */
#include "api/activation_requests.h"

namespace v1 = varnet::activation::v1;

namespace activation_requests {

namespace {

// Protobuf string fields hold UTF-8, while QString is UTF-16. A null QString and an empty one both
// become the empty string, so that difference is lost here.
std::string utf8(const QString& text) {
  return text.toStdString();
}

// Appends in order and keeps duplicates and empty strings. It does not clear the field first, so
// it relies on being given a new message.
void fillList(google::protobuf::RepeatedPtrField<std::string>* field, const QStringList& values) {
  for (const QString& value : values) field->Add(utf8(value));
}

// Suspend, resume and remove name the same three things.
template <class Request>
Request deviceWrite(const DeviceWriteArgs& args) {
  Request request;
  request.set_device_id(utf8(args.deviceId));
  request.set_expected_version(args.expectedVersion);
  request.set_reason(utf8(args.reason));
  return request;
}

}  // namespace

v1::ActivateDeviceRequest activateDevice(const ActivateDeviceArgs& args) {
  v1::ActivateDeviceRequest request;
  request.set_pairing_code(utf8(args.pairingCode));
  request.set_base_package(utf8(args.basePackage));
  fillList(request.mutable_addons(), args.addons);
  request.set_label(utf8(args.label));
  request.set_account_ref(utf8(args.accountRef));
  return request;
}

// An empty statusFilter adds no status to the request.
v1::ListDevicesRequest listDevices(const QString& pageToken,
                                   const QList<ActivationApi::DeviceStatus>& statusFilter,
                                   const QString& accountId) {
  v1::ListDevicesRequest request;
  for (const ActivationApi::DeviceStatus status : statusFilter) request.add_status(status);
  request.set_account_id(utf8(accountId));
  request.set_page_size(kDevicePageSize);
  request.set_page_token(utf8(pageToken));
  return request;
}

v1::GetDeviceRequest getDevice(const QString& deviceId) {
  v1::GetDeviceRequest request;
  request.set_device_id(utf8(deviceId));
  return request;
}

v1::SetPackageRequest setPackage(const SetPackageArgs& args) {
  v1::SetPackageRequest request;
  request.set_device_id(utf8(args.deviceId));
  request.set_expected_version(args.expectedVersion);
  request.set_base_package(utf8(args.basePackage));
  // On the wire a repeated field without entries looks the same as one never filled. The flag is
  // therefore set on every request, so an empty args.addons still goes out as a stated list.
  request.set_set_addons(true);
  fillList(request.mutable_addons(), args.addons);
  request.set_reason(utf8(args.reason));
  return request;
}

v1::SuspendDeviceRequest suspendDevice(const DeviceWriteArgs& args) {
  return deviceWrite<v1::SuspendDeviceRequest>(args);
}

v1::ResumeDeviceRequest resumeDevice(const DeviceWriteArgs& args) {
  return deviceWrite<v1::ResumeDeviceRequest>(args);
}

v1::ReplaceDeviceRequest replaceDevice(const ReplaceDeviceArgs& args) {
  v1::ReplaceDeviceRequest request;
  request.set_old_device_id(utf8(args.oldDeviceId));
  request.set_expected_version(args.expectedVersion);
  request.set_pairing_code(utf8(args.pairingCode));
  // The reason is not text here, so it is passed without utf8; free text has its place in the
  // reference.
  request.set_reason(args.reason);
  request.set_reference(utf8(args.reference));
  request.set_label(utf8(args.label));
  return request;
}

// Cannot go through deviceWrite, which converts the reason from text and has no reference to set.
v1::RevokeDeviceRequest revokeDevice(const RevokeDeviceArgs& args) {
  v1::RevokeDeviceRequest request;
  request.set_device_id(utf8(args.deviceId));
  request.set_expected_version(args.expectedVersion);
  request.set_reason(args.reason);
  request.set_reference(utf8(args.reference));
  return request;
}

v1::RemoveDeviceRequest removeDevice(const DeviceWriteArgs& args) {
  return deviceWrite<v1::RemoveDeviceRequest>(args);
}

v1::ListJournalRequest listJournal(const QString& subjectId, const QString& pageToken) {
  v1::ListJournalRequest request;
  // The start stays at 0 for every page; only the page token moves through the journal.
  request.set_from_seq(0);
  request.set_subject_id(utf8(subjectId));
  request.set_page_size(kJournalPageSize);
  request.set_page_token(utf8(pageToken));
  return request;
}

// Takes no page token, unlike listDevices and listJournal: a single request asks for up to
// kProposalPageSize proposals.
v1::ListProposalsRequest listProposals(const QList<ActivationApi::ProposalState>& stateFilter) {
  v1::ListProposalsRequest request;
  for (const ActivationApi::ProposalState state : stateFilter) request.add_state(state);
  request.set_page_size(kProposalPageSize);
  return request;
}

// Both decisions travel in the same message and approve alone tells them apart. The reason is sent
// with either, even when empty.
v1::DecideProposalRequest decideProposal(const QString& proposalId, bool approve, const QString& reason) {
  v1::DecideProposalRequest request;
  request.set_proposal_id(utf8(proposalId));
  request.set_approve(approve);
  request.set_reason(utf8(reason));
  return request;
}

// fromSeq goes out unchanged, with no step to the next number, so the caller must pass the exact
// value it wants sent.
v1::WatchDevicesRequest watchDevices(qint64 fromSeq) {
  v1::WatchDevicesRequest request;
  request.set_from_seq(fromSeq);
  return request;
}

}  // namespace activation_requests
