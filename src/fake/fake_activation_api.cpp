/*
 * Answers the activation interface from the demo store. Lists and writes share one path: read() or
 * write() stamps the meta on a request built from the arguments, and FakeBackend::call() gets a
 * token, waits out the latency and runs the given FakeStore method as the token's owner. The
 * device watch goes another way: openWatch() looks up its caller once, replays the store's history
 * and then follows the eventEmitted signal.
 */
#include "fake/fake_activation_api.h"

#include <algorithm>

#include <QPointer>

#include "api/activation_requests.h"
#include "api/device_watch.h"
#include "fake/fake_backend.h"
#include "fake/fake_store.h"

namespace pb = varnet::activation::v1;
namespace requests = activation_requests;

// Every operation builds the request the live client would send, then lets the backend carry it
// to the store as the signed-in caller; the store's refusals travel on as they are.

namespace {

// Subscribes the watch once its caller is known, and confirms it: the kept history first, then whatever
// happens next. Deliveries are queued and both happen in one turn, so nothing falls between them.
QCoro::Task<> openWatch(QPointer<FakeBackend> backend, QPointer<DeviceWatch> watch,
                        pb::WatchDevicesRequest request) {
  try {
    const FakeActor actor = co_await backend->watchCaller();
    // The wait for the caller can give control back to the event loop, so the backend or the watch
    // may be destroyed, or the watch stopped, before this resumes; a destroyed one reads as null
    // here.
    if (!backend || !watch || !watch->isActive()) co_return;
    FakeStore* store = backend->store();
    // Subscribed from here on: the stream counts as open.
    watch->confirm();
    // Keep co_await out of the stretch from here to the connect: an event emitted during such a
    // pause would be in neither the history nor the live stream.
    for (const pb::DeviceEvent& event : store->watchDevices(actor, request)) watch->deliver(event);
    DeviceWatch* target = watch.data();
    // The watch is the context object, so Qt drops the connection when it is destroyed and the raw
    // pointer in the lambda is not used after that. The operator id is copied because actor ends
    // with this coroutine.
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

// A read as the signed-in caller, and a write with the key its screen holds (or a new one).
template <class Answer, class Request>
QCoro::Task<Answer> read(FakeBackend& backend, Answer (FakeStore::*method)(const FakeActor&, const Request&),
                         Request request) {
  *request.mutable_meta() = backend.readMeta();
  return backend.call(method, std::move(request));
}

template <class Answer, class Request>
QCoro::Task<Answer> write(FakeBackend& backend, Answer (FakeStore::*method)(const FakeActor&, const Request&),
                          Request request, const QString& idempotencyKey) {
  *request.mutable_meta() = backend.writeMeta(idempotencyKey);
  // The key is set once, before call(). If the store refuses the token, call() sends this same
  // request again, so both attempts carry one key, even a newly made one.
  return backend.call(method, std::move(request));
}

}  // namespace

QCoro::Task<QList<ActivationApi::Package>> FakeActivationApi::listPackages() {
  const pb::ListPackagesResponse answer = co_await read(m_backend, &FakeStore::listPackages, {});
  QList<Package> packages(answer.packages().begin(), answer.packages().end());
  // Positions arriving as 40, 10, 20 leave as 10, 20, 40; packages with equal positions keep the
  // order the store gave them.
  std::stable_sort(packages.begin(), packages.end(),
                   [](const Package& a, const Package& b) { return a.position() < b.position(); });
  co_return packages;
}

QCoro::Task<pb::ListPendingPairingsResponse> FakeActivationApi::listPendingPairings() {
  return read(m_backend, &FakeStore::listPendingPairings, {});
}

QCoro::Task<pb::ActivateDeviceResponse> FakeActivationApi::activateDevice(ActivateDeviceArgs args) {
  // args ends with this function, but write() has copied the key into the request before it
  // returns its task.
  return write(m_backend, &FakeStore::activateDevice, requests::activateDevice(args), args.idempotencyKey);
}

QCoro::Task<pb::ListDevicesResponse> FakeActivationApi::listDevices(QString pageToken,
                                                                    QList<DeviceStatus> statusFilter,
                                                                    QString accountId) {
  return read(m_backend, &FakeStore::listDevices, requests::listDevices(pageToken, statusFilter, accountId));
}

QCoro::Task<ActivationApi::Device> FakeActivationApi::getDevice(QString deviceId) {
  return read(m_backend, &FakeStore::getDevice, requests::getDevice(deviceId));
}

QCoro::Task<pb::SetPackageResponse> FakeActivationApi::setPackage(SetPackageArgs args) {
  return write(m_backend, &FakeStore::setPackage, requests::setPackage(args), args.idempotencyKey);
}

QCoro::Task<ActivationApi::Device> FakeActivationApi::suspendDevice(DeviceWriteArgs args) {
  return write(m_backend, &FakeStore::suspendDevice, requests::suspendDevice(args), args.idempotencyKey);
}

QCoro::Task<ActivationApi::Device> FakeActivationApi::resumeDevice(DeviceWriteArgs args) {
  return write(m_backend, &FakeStore::resumeDevice, requests::resumeDevice(args), args.idempotencyKey);
}

QCoro::Task<pb::ReplaceDeviceResponse> FakeActivationApi::replaceDevice(ReplaceDeviceArgs args) {
  return write(m_backend, &FakeStore::replaceDevice, requests::replaceDevice(args), args.idempotencyKey);
}

QCoro::Task<ActivationApi::Device> FakeActivationApi::revokeDevice(RevokeDeviceArgs args) {
  return write(m_backend, &FakeStore::revokeDevice, requests::revokeDevice(args), args.idempotencyKey);
}

QCoro::Task<ActivationApi::Proposal> FakeActivationApi::removeDevice(DeviceWriteArgs args) {
  return write(m_backend, &FakeStore::removeDevice, requests::removeDevice(args), args.idempotencyKey);
}

QCoro::Task<pb::ListJournalResponse> FakeActivationApi::listJournal(QString subjectId, QString pageToken) {
  return read(m_backend, &FakeStore::listJournal, requests::listJournal(subjectId, pageToken));
}

QCoro::Task<pb::ListProposalsResponse> FakeActivationApi::listProposals(QList<ProposalState> stateFilter) {
  return read(m_backend, &FakeStore::listProposals, requests::listProposals(stateFilter));
}

QCoro::Task<ActivationApi::Proposal> FakeActivationApi::decideProposal(QString proposalId, bool approve,
                                                                       QString reason) {
  // The empty key makes writeMeta() create a new one for each call, so a repeated decision is not
  // recognised by its key as the same write.
  return write(m_backend, &FakeStore::decideProposal, requests::decideProposal(proposalId, approve, reason),
               {});
}

std::unique_ptr<DeviceWatch> FakeActivationApi::watchDevices(qint64 fromSeq) {
  auto watch = std::make_unique<DeviceWatch>();
  pb::WatchDevicesRequest request = requests::watchDevices(fromSeq);
  *request.mutable_meta() = m_backend.readMeta();
  // The task is not kept: a QCoro task starts at once and runs on without its handle. It gets
  // QPointers because the caller owns the watch and may destroy it first.
  openWatch(QPointer<FakeBackend>(&m_backend), QPointer<DeviceWatch>(watch.get()), std::move(request));
  return watch;
}
