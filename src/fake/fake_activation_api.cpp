#include "fake/fake_activation_api.h"

#include <algorithm>

#include <QPointer>

#include "api/device_watch.h"
#include "fake/fake_backend.h"
#include "fake/fake_store.h"

namespace pb = varnet::activation::v1;

// Every operation builds the request the live client would send, then lets the backend carry it
// to the store as the signed-in caller; the store's refusals travel on as they are.

namespace {

// Subscribes the watch once its caller is known, and confirms it: the kept history first, then whatever
// happens next. Deliveries are queued and both happen in one turn, so nothing falls between them.
QCoro::Task<> openWatch(QPointer<FakeBackend> backend, QPointer<DeviceWatch> watch,
                        pb::WatchDevicesRequest request) {
  try {
    const FakeActor actor = co_await backend->watchCaller();
    if (!backend || !watch || !watch->isActive()) co_return;
    FakeStore* store = backend->store();
    // Subscribed from here on: the stream counts as open.
    watch->confirm();
    for (const pb::DeviceEvent& event : store->watchDevices(actor, request)) watch->deliver(event);
    DeviceWatch* target = watch.data();
    const QMetaObject::Connection connection =
        QObject::connect(store, &FakeStore::eventEmitted, target,
                         [target, operatorId = actor.operatorId](const pb::DeviceEvent& event) {
                           if (QString::fromStdString(event.device().operator_id()) == operatorId)
                             target->deliver(event);
                         });
    watch->setCanceller([connection] { QObject::disconnect(connection); });
  } catch (const ApiException& error) {
    if (watch) watch->fail(error);
  }
}

}  // namespace

QCoro::Task<QList<ActivationApi::Package>> FakeActivationApi::listPackages() {
  pb::ListPackagesRequest request;
  *request.mutable_meta() = m_backend.readMeta();
  const pb::ListPackagesResponse answer =
      co_await m_backend.call(&FakeStore::listPackages, std::move(request));
  QList<Package> packages(answer.packages().begin(), answer.packages().end());
  std::stable_sort(packages.begin(), packages.end(),
                   [](const Package& a, const Package& b) { return a.position() < b.position(); });
  co_return packages;
}

QCoro::Task<pb::ListPendingPairingsResponse> FakeActivationApi::listPendingPairings() {
  pb::ListPendingPairingsRequest request;
  *request.mutable_meta() = m_backend.readMeta();
  co_return co_await m_backend.call(&FakeStore::listPendingPairings, std::move(request));
}

QCoro::Task<pb::ActivateDeviceResponse> FakeActivationApi::activateDevice(ActivateDeviceArgs args) {
  pb::ActivateDeviceRequest request;
  *request.mutable_meta() = m_backend.writeMeta(args.idempotencyKey);
  request.set_pairing_code(args.pairingCode.toStdString());
  request.set_base_package(args.basePackage.toStdString());
  for (const QString& addon : args.addons) request.add_addons(addon.toStdString());
  request.set_label(args.label.toStdString());
  request.set_account_ref(args.accountRef.toStdString());
  co_return co_await m_backend.call(&FakeStore::activateDevice, std::move(request));
}

QCoro::Task<pb::ListDevicesResponse> FakeActivationApi::listDevices(QString pageToken,
                                                                    QList<DeviceStatus> statusFilter,
                                                                    QString accountId) {
  pb::ListDevicesRequest request;
  *request.mutable_meta() = m_backend.readMeta();
  for (DeviceStatus status : statusFilter) request.add_status(status);
  request.set_account_id(accountId.toStdString());
  request.set_page_size(25);
  request.set_page_token(pageToken.toStdString());
  co_return co_await m_backend.call(&FakeStore::listDevices, std::move(request));
}

QCoro::Task<ActivationApi::Device> FakeActivationApi::getDevice(QString deviceId) {
  pb::GetDeviceRequest request;
  *request.mutable_meta() = m_backend.readMeta();
  request.set_device_id(deviceId.toStdString());
  co_return co_await m_backend.call(&FakeStore::getDevice, std::move(request));
}

QCoro::Task<pb::SetPackageResponse> FakeActivationApi::setPackage(SetPackageArgs args) {
  pb::SetPackageRequest request;
  *request.mutable_meta() = m_backend.writeMeta(args.idempotencyKey);
  request.set_device_id(args.deviceId.toStdString());
  request.set_expected_version(args.expectedVersion);
  request.set_base_package(args.basePackage.toStdString());
  request.set_set_addons(true);
  for (const QString& addon : args.addons) request.add_addons(addon.toStdString());
  request.set_reason(args.reason.toStdString());
  co_return co_await m_backend.call(&FakeStore::setPackage, std::move(request));
}

QCoro::Task<ActivationApi::Device> FakeActivationApi::suspendDevice(DeviceWriteArgs args) {
  pb::SuspendDeviceRequest request;
  *request.mutable_meta() = m_backend.writeMeta(args.idempotencyKey);
  request.set_device_id(args.deviceId.toStdString());
  request.set_expected_version(args.expectedVersion);
  request.set_reason(args.reason.toStdString());
  co_return co_await m_backend.call(&FakeStore::suspendDevice, std::move(request));
}

QCoro::Task<ActivationApi::Device> FakeActivationApi::resumeDevice(DeviceWriteArgs args) {
  pb::ResumeDeviceRequest request;
  *request.mutable_meta() = m_backend.writeMeta(args.idempotencyKey);
  request.set_device_id(args.deviceId.toStdString());
  request.set_expected_version(args.expectedVersion);
  request.set_reason(args.reason.toStdString());
  co_return co_await m_backend.call(&FakeStore::resumeDevice, std::move(request));
}

QCoro::Task<pb::ReplaceDeviceResponse> FakeActivationApi::replaceDevice(ReplaceDeviceArgs args) {
  pb::ReplaceDeviceRequest request;
  *request.mutable_meta() = m_backend.writeMeta(args.idempotencyKey);
  request.set_old_device_id(args.oldDeviceId.toStdString());
  request.set_expected_version(args.expectedVersion);
  request.set_pairing_code(args.pairingCode.toStdString());
  request.set_reason(args.reason);
  request.set_reference(args.reference.toStdString());
  request.set_label(args.label.toStdString());
  co_return co_await m_backend.call(&FakeStore::replaceDevice, std::move(request));
}

QCoro::Task<ActivationApi::Device> FakeActivationApi::revokeDevice(RevokeDeviceArgs args) {
  pb::RevokeDeviceRequest request;
  *request.mutable_meta() = m_backend.writeMeta(args.idempotencyKey);
  request.set_device_id(args.deviceId.toStdString());
  request.set_expected_version(args.expectedVersion);
  request.set_reason(args.reason);
  request.set_reference(args.reference.toStdString());
  co_return co_await m_backend.call(&FakeStore::revokeDevice, std::move(request));
}

QCoro::Task<ActivationApi::Proposal> FakeActivationApi::removeDevice(DeviceWriteArgs args) {
  pb::RemoveDeviceRequest request;
  *request.mutable_meta() = m_backend.writeMeta(args.idempotencyKey);
  request.set_device_id(args.deviceId.toStdString());
  request.set_expected_version(args.expectedVersion);
  request.set_reason(args.reason.toStdString());
  co_return co_await m_backend.call(&FakeStore::removeDevice, std::move(request));
}

QCoro::Task<pb::ListJournalResponse> FakeActivationApi::listJournal(QString subjectId, QString pageToken) {
  pb::ListJournalRequest request;
  *request.mutable_meta() = m_backend.readMeta();
  request.set_from_seq(0);
  request.set_subject_id(subjectId.toStdString());
  request.set_page_size(50);
  request.set_page_token(pageToken.toStdString());
  co_return co_await m_backend.call(&FakeStore::listJournal, std::move(request));
}

QCoro::Task<pb::ListProposalsResponse> FakeActivationApi::listProposals(QList<ProposalState> stateFilter) {
  pb::ListProposalsRequest request;
  *request.mutable_meta() = m_backend.readMeta();
  for (ProposalState state : stateFilter) request.add_state(state);
  request.set_page_size(100);
  co_return co_await m_backend.call(&FakeStore::listProposals, std::move(request));
}

QCoro::Task<ActivationApi::Proposal> FakeActivationApi::decideProposal(QString proposalId, bool approve,
                                                                       QString reason) {
  pb::DecideProposalRequest request;
  *request.mutable_meta() = m_backend.writeMeta();
  request.set_proposal_id(proposalId.toStdString());
  request.set_approve(approve);
  request.set_reason(reason.toStdString());
  co_return co_await m_backend.call(&FakeStore::decideProposal, std::move(request));
}

std::unique_ptr<DeviceWatch> FakeActivationApi::watchDevices(qint64 fromSeq) {
  auto watch = std::make_unique<DeviceWatch>();
  pb::WatchDevicesRequest request;
  *request.mutable_meta() = m_backend.readMeta();
  request.set_from_seq(fromSeq);
  openWatch(QPointer<FakeBackend>(&m_backend), QPointer<DeviceWatch>(watch.get()), std::move(request));
  return watch;
}
