#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <QCoro/QCoroSignal>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include "api/activation_api.h"
#include "api/backend.h"
#include "api/device_watch.h"

// One call held by the test until the test lets it go on.
class HeldCall final : public QObject {
  Q_OBJECT

 signals:
  void go();
};

// Another backend's activation service with the test's hand on it: it records the idempotency key of
// every write, holds the calls the test names until it releases them, and answers a call with the
// failure the test gives instead of the store's answer.
class SteeredActivation final : public QObject, public ActivationApi {
  Q_OBJECT

 public:
  explicit SteeredActivation(ActivationApi* inner) : m_inner(inner) {}

  QStringList writeKeys;
  int packageLoads = 0;
  int journalLoads = 0;
  // Journal pages the store answered.
  int journalAnswers = 0;
  // Operations ("write", "getDevice", "listJournal", "listPackages") that wait for release().
  QSet<QString> held;
  // The next write fails with this, without reaching the store.
  std::exception_ptr nextWriteFailure;
  // The next write is answered as done, without reaching the store (a change of package with this).
  bool nextWriteSkipsStore = false;
  varnet::activation::v1::SetPackageResponse packageAnswer;
  std::exception_ptr nextGetDeviceFailure;
  std::exception_ptr nextJournalFailure;
  // Journal pages by token, in place of the store's.
  std::optional<QHash<QString, varnet::activation::v1::ListJournalResponse>> journalPages;

  // Lets every held call go on, oldest first, and holds no more.
  void release() {
    held.clear();
    for (const QPointer<HeldCall>& call : std::exchange(m_waiting, {}))
      if (call) emit call->go();
  }
  // Lets only the call held last go on.
  void releaseNewest() {
    if (m_waiting.isEmpty()) return;
    if (const QPointer<HeldCall> call = m_waiting.takeLast()) emit call->go();
  }

  QCoro::Task<QList<Package>> listPackages() override {
    ++packageLoads;
    co_await gate("listPackages");
    co_return co_await m_inner->listPackages();
  }
  QCoro::Task<varnet::activation::v1::ListPendingPairingsResponse> listPendingPairings() override {
    return m_inner->listPendingPairings();
  }
  QCoro::Task<varnet::activation::v1::ActivateDeviceResponse> activateDevice(
      ActivateDeviceArgs args) override {
    return m_inner->activateDevice(std::move(args));
  }
  QCoro::Task<varnet::activation::v1::ListDevicesResponse> listDevices(QString pageToken,
                                                                       QList<DeviceStatus> filter,
                                                                       QString accountId) override {
    return m_inner->listDevices(std::move(pageToken), std::move(filter), std::move(accountId));
  }
  QCoro::Task<Device> getDevice(QString deviceId) override {
    co_await gate("getDevice");
    if (nextGetDeviceFailure) std::rethrow_exception(std::exchange(nextGetDeviceFailure, nullptr));
    co_return co_await m_inner->getDevice(deviceId);
  }
  QCoro::Task<varnet::activation::v1::SetPackageResponse> setPackage(SetPackageArgs args) override {
    const QString key = args.idempotencyKey;
    const bool answered = co_await interceptWrite(key);
    if (answered) co_return std::exchange(packageAnswer, {});
    co_return co_await m_inner->setPackage(args);
  }
  QCoro::Task<Device> suspendDevice(DeviceWriteArgs args) override {
    const QString key = args.idempotencyKey;
    const bool answered = co_await interceptWrite(key);
    if (answered) co_return Device{};
    co_return co_await m_inner->suspendDevice(args);
  }
  QCoro::Task<Device> resumeDevice(DeviceWriteArgs args) override {
    const QString key = args.idempotencyKey;
    const bool answered = co_await interceptWrite(key);
    if (answered) co_return Device{};
    co_return co_await m_inner->resumeDevice(args);
  }
  QCoro::Task<varnet::activation::v1::ReplaceDeviceResponse> replaceDevice(ReplaceDeviceArgs args) override {
    const QString key = args.idempotencyKey;
    const bool answered = co_await interceptWrite(key);
    if (answered) co_return varnet::activation::v1::ReplaceDeviceResponse{};
    co_return co_await m_inner->replaceDevice(args);
  }
  QCoro::Task<Device> revokeDevice(RevokeDeviceArgs args) override {
    const QString key = args.idempotencyKey;
    const bool answered = co_await interceptWrite(key);
    if (answered) co_return Device{};
    co_return co_await m_inner->revokeDevice(args);
  }
  QCoro::Task<Proposal> removeDevice(DeviceWriteArgs args) override {
    const QString key = args.idempotencyKey;
    const bool answered = co_await interceptWrite(key);
    if (answered) co_return Proposal{};
    co_return co_await m_inner->removeDevice(args);
  }
  QCoro::Task<varnet::activation::v1::ListJournalResponse> listJournal(QString subjectId,
                                                                       QString pageToken) override {
    ++journalLoads;
    co_await gate("listJournal");
    if (nextJournalFailure) std::rethrow_exception(std::exchange(nextJournalFailure, nullptr));
    if (journalPages) co_return journalPages->value(pageToken);
    varnet::activation::v1::ListJournalResponse answer = co_await m_inner->listJournal(subjectId, pageToken);
    ++journalAnswers;
    co_return answer;
  }
  QCoro::Task<varnet::activation::v1::ListProposalsResponse> listProposals(
      QList<ProposalState> filter) override {
    return m_inner->listProposals(std::move(filter));
  }
  QCoro::Task<Proposal> decideProposal(QString id, bool approve, QString reason) override {
    return m_inner->decideProposal(std::move(id), approve, std::move(reason));
  }
  std::unique_ptr<DeviceWatch> watchDevices(qint64 fromSeq) override {
    return m_inner->watchDevices(fromSeq);
  }

 private:
  // Arguments of awaited calls are plain pointers or named locals: GCC 12 may destroy a temporary
  // inside a co_await expression twice.
  QCoro::Task<> gate(const char* operation) {
    if (!held.contains(QLatin1String(operation))) co_return;
    QPointer<HeldCall> call = new HeldCall;
    call->setParent(this);
    m_waiting.append(call);
    co_await qCoro(call.data(), &HeldCall::go);
    if (call) call->deleteLater();
  }
  // True when the test answered the write (as done); throws the failure it gave.
  QCoro::Task<bool> interceptWrite(QString key) {
    writeKeys.append(key);
    co_await gate("write");
    if (nextWriteFailure) std::rethrow_exception(std::exchange(nextWriteFailure, nullptr));
    co_return std::exchange(nextWriteSkipsStore, false);
  }

  ActivationApi* m_inner;
  QList<QPointer<HeldCall>> m_waiting;
};

// Another backend (the demo's, say) whose activation service the test steers.
class SteeredBackend final : public Backend {
 public:
  explicit SteeredBackend(Backend* inner) : activationApi(inner->activation()), m_inner(inner) {}

  ActivationApi* activation() override { return &activationApi; }
  AssuranceApi* assurance() override { return m_inner->assurance(); }
  AuthApi* auth() override { return m_inner->auth(); }
  bool isLive() const override { return false; }

  SteeredActivation activationApi;

 private:
  Backend* m_inner;
};
