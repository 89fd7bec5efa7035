#include "fake/fake_activation_api.h"

#include <algorithm>

#include "api/device_watch.h"
#include "fake/fake_backend.h"
#include "fake/fake_request_meta.h"
#include "fake/fake_store.h"

namespace pb = varnet::activation::v1;

// Every operation takes the caller when it is made (as the live client takes its token), waits
// the latency, then asks the store; the store's refusals travel on as they are.

QCoro::Task<QList<ActivationApi::Package>> FakeActivationApi::listPackages() {
  const FakeActor actor = m_backend.actor();
  pb::ListPackagesRequest request;
  *request.mutable_meta() = FakeRequestMeta::read(actor.operatorId);
  co_await m_backend.pause();
  const pb::ListPackagesResponse answer = m_backend.store()->listPackages(actor, request);
  QList<Package> packages(answer.packages().begin(), answer.packages().end());
  std::stable_sort(packages.begin(), packages.end(),
                   [](const Package& a, const Package& b) { return a.position() < b.position(); });
  co_return packages;
}

QCoro::Task<pb::ListPendingPairingsResponse> FakeActivationApi::listPendingPairings() {
  const FakeActor actor = m_backend.actor();
  pb::ListPendingPairingsRequest request;
  *request.mutable_meta() = FakeRequestMeta::read(actor.operatorId);
  co_await m_backend.pause();
  co_return m_backend.store()->listPendingPairings(actor, request);
}

QCoro::Task<pb::ActivateDeviceResponse> FakeActivationApi::activateDevice(ActivateDeviceArgs args) {
  const FakeActor actor = m_backend.actor();
  pb::ActivateDeviceRequest request;
  *request.mutable_meta() = FakeRequestMeta::write(actor.operatorId, args.idempotencyKey);
  request.set_pairing_code(args.pairingCode.toStdString());
  request.set_base_package(args.basePackage.toStdString());
  for (const QString& addon : args.addons) request.add_addons(addon.toStdString());
  request.set_label(args.label.toStdString());
  request.set_account_ref(args.accountRef.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->activateDevice(actor, request);
}

QCoro::Task<pb::ListDevicesResponse> FakeActivationApi::listDevices(QString pageToken,
                                                                    QList<DeviceStatus> statusFilter) {
  const FakeActor actor = m_backend.actor();
  pb::ListDevicesRequest request;
  *request.mutable_meta() = FakeRequestMeta::read(actor.operatorId);
  for (DeviceStatus status : statusFilter) request.add_status(status);
  request.set_page_size(25);
  request.set_page_token(pageToken.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->listDevices(actor, request);
}

QCoro::Task<ActivationApi::Device> FakeActivationApi::getDevice(QString deviceId) {
  const FakeActor actor = m_backend.actor();
  pb::GetDeviceRequest request;
  *request.mutable_meta() = FakeRequestMeta::read(actor.operatorId);
  request.set_device_id(deviceId.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->getDevice(actor, request);
}

QCoro::Task<pb::SetPackageResponse> FakeActivationApi::setPackage(SetPackageArgs args) {
  const FakeActor actor = m_backend.actor();
  pb::SetPackageRequest request;
  *request.mutable_meta() = FakeRequestMeta::write(actor.operatorId, args.idempotencyKey);
  request.set_device_id(args.deviceId.toStdString());
  request.set_expected_version(args.expectedVersion);
  request.set_base_package(args.basePackage.toStdString());
  request.set_set_addons(true);
  for (const QString& addon : args.addons) request.add_addons(addon.toStdString());
  request.set_reason(args.reason.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->setPackage(actor, request);
}

QCoro::Task<ActivationApi::Device> FakeActivationApi::suspendDevice(DeviceWriteArgs args) {
  const FakeActor actor = m_backend.actor();
  pb::SuspendDeviceRequest request;
  *request.mutable_meta() = FakeRequestMeta::write(actor.operatorId, args.idempotencyKey);
  request.set_device_id(args.deviceId.toStdString());
  request.set_expected_version(args.expectedVersion);
  request.set_reason(args.reason.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->suspendDevice(actor, request);
}

QCoro::Task<ActivationApi::Device> FakeActivationApi::resumeDevice(DeviceWriteArgs args) {
  const FakeActor actor = m_backend.actor();
  pb::ResumeDeviceRequest request;
  *request.mutable_meta() = FakeRequestMeta::write(actor.operatorId, args.idempotencyKey);
  request.set_device_id(args.deviceId.toStdString());
  request.set_expected_version(args.expectedVersion);
  request.set_reason(args.reason.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->resumeDevice(actor, request);
}

QCoro::Task<pb::ReplaceDeviceResponse> FakeActivationApi::replaceDevice(ReplaceDeviceArgs args) {
  const FakeActor actor = m_backend.actor();
  pb::ReplaceDeviceRequest request;
  *request.mutable_meta() = FakeRequestMeta::write(actor.operatorId, args.idempotencyKey);
  request.set_old_device_id(args.oldDeviceId.toStdString());
  request.set_expected_version(args.expectedVersion);
  request.set_pairing_code(args.pairingCode.toStdString());
  request.set_reason(args.reason);
  request.set_reference(args.reference.toStdString());
  request.set_label(args.label.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->replaceDevice(actor, request);
}

QCoro::Task<ActivationApi::Device> FakeActivationApi::revokeDevice(RevokeDeviceArgs args) {
  const FakeActor actor = m_backend.actor();
  pb::RevokeDeviceRequest request;
  *request.mutable_meta() = FakeRequestMeta::write(actor.operatorId, args.idempotencyKey);
  request.set_device_id(args.deviceId.toStdString());
  request.set_expected_version(args.expectedVersion);
  request.set_reason(args.reason);
  request.set_reference(args.reference.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->revokeDevice(actor, request);
}

QCoro::Task<ActivationApi::Proposal> FakeActivationApi::removeDevice(DeviceWriteArgs args) {
  const FakeActor actor = m_backend.actor();
  pb::RemoveDeviceRequest request;
  *request.mutable_meta() = FakeRequestMeta::write(actor.operatorId, args.idempotencyKey);
  request.set_device_id(args.deviceId.toStdString());
  request.set_expected_version(args.expectedVersion);
  request.set_reason(args.reason.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->removeDevice(actor, request);
}

QCoro::Task<pb::ListJournalResponse> FakeActivationApi::listJournal(QString subjectId, QString pageToken) {
  const FakeActor actor = m_backend.actor();
  pb::ListJournalRequest request;
  *request.mutable_meta() = FakeRequestMeta::read(actor.operatorId);
  request.set_from_seq(0);
  request.set_subject_id(subjectId.toStdString());
  request.set_page_size(50);
  request.set_page_token(pageToken.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->listJournal(actor, request);
}

QCoro::Task<pb::ListProposalsResponse> FakeActivationApi::listProposals(QList<ProposalState> stateFilter) {
  const FakeActor actor = m_backend.actor();
  pb::ListProposalsRequest request;
  *request.mutable_meta() = FakeRequestMeta::read(actor.operatorId);
  for (ProposalState state : stateFilter) request.add_state(state);
  request.set_page_size(100);
  co_await m_backend.pause();
  co_return m_backend.store()->listProposals(actor, request);
}

QCoro::Task<ActivationApi::Proposal> FakeActivationApi::decideProposal(QString proposalId, bool approve,
                                                                       QString reason) {
  const FakeActor actor = m_backend.actor();
  pb::DecideProposalRequest request;
  *request.mutable_meta() = FakeRequestMeta::write(actor.operatorId);
  request.set_proposal_id(proposalId.toStdString());
  request.set_approve(approve);
  request.set_reason(reason.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->decideProposal(actor, request);
}

std::unique_ptr<DeviceWatch> FakeActivationApi::watchDevices(qint64 fromSeq) {
  auto watch = std::make_unique<DeviceWatch>();
  FakeStore* store = m_backend.store();
  try {
    const FakeActor actor = m_backend.actor();
    pb::WatchDevicesRequest request;
    *request.mutable_meta() = FakeRequestMeta::read(actor.operatorId);
    request.set_from_seq(fromSeq);
    // History first, then whatever happens next; deliveries are queued, so nothing is lost
    // between the two.
    for (const pb::DeviceEvent& event : store->watchDevices(actor, request)) watch->deliver(event);
    DeviceWatch* target = watch.get();
    const QMetaObject::Connection connection =
        QObject::connect(store, &FakeStore::eventEmitted, target,
                         [target, operatorId = actor.operatorId](const pb::DeviceEvent& event) {
                           if (QString::fromStdString(event.device().operator_id()) == operatorId)
                             target->deliver(event);
                         });
    watch->setCanceller([connection] { QObject::disconnect(connection); });
  } catch (const ApiException& error) {
    watch->fail(error);
  }
  return watch;
}
