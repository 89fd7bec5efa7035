#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QPointer>

#include "api/activation_api.h"
#include "api/backend.h"
#include "api/device_watch.h"
#include "core/api_exception.h"
#include "core/auth_api.h"

// What watches delivered, in effect: a handed-over event stands for count of the service's events,
// itself and the older ones of its device that it replaced while they waited.
struct WatchedEvents {
  void take(const varnet::activation::v1::DeviceEvent& event, qint64 count) {
    seqs.push_back(event.seq());
    lastSeqOfDevice[event.device().id()] = event.seq();
    events += count;
  }
  // The same changes, however either side's watches merged them.
  bool sameInEffect(const WatchedEvents& other) const {
    return events == other.events && lastSeqOfDevice == other.lastSeqOfDevice;
  }
  // No event came twice or out of order.
  bool increasing() const {
    return std::adjacent_find(seqs.begin(), seqs.end(), std::greater_equal<>()) == seqs.end();
  }

  std::vector<qint64> seqs;
  std::map<std::string, qint64> lastSeqOfDevice;
  qint64 events = 0;
};

// The demo backend's activation operations with the test's hand on the device list and the device
// watch: page requests are recorded and may be held back or refused, and every watch opened is
// kept so the test can feed it events or end it. Everything else passes through.
class ControlledActivation final : public QObject, public ActivationApi {
  Q_OBJECT

 public:
  struct PageRequest {
    QString pageToken;
    QList<DeviceStatus> statuses;
    QString accountId;
  };

  explicit ControlledActivation(ActivationApi* inner) : m_inner(inner) {}

  std::vector<PageRequest> pageRequests;
  // Page requests answered (or refused) so far.
  int answered = 0;
  // While set, each page request waits for release() of its number before it is answered.
  bool holdPages = false;
  // While set, page requests are refused with this.
  std::optional<ApiException> refusePages;
  std::vector<qint64> watchFromSeqs;
  // Every event any watch delivered.
  WatchedEvents seen;
  // The code of every failure that ended a watch, in order.
  std::vector<int> endCodes;

  void release(int request) {
    m_released.push_back(request);
    emit released();
  }

  // The watch opened last, or null once it is gone.
  DeviceWatch* lastWatch() const { return m_watches.empty() ? nullptr : m_watches.back().data(); }
  int watchCount() const { return static_cast<int>(m_watches.size()); }
  // Ends the last watch as its source would: with a failure, or completed.
  void endWatch(std::optional<ApiException> error = std::nullopt) {
    DeviceWatch* watch = lastWatch();
    if (!watch) return;
    if (error)
      watch->fail(*error);
    else
      watch->complete();
  }
  void sendEvent(qint64 seq, const Device& device) {
    varnet::activation::v1::DeviceEvent event;
    event.set_seq(seq);
    event.set_kind("device.changed");
    *event.mutable_device() = device;
    if (DeviceWatch* watch = lastWatch()) watch->deliver(event);
  }

  QCoro::Task<varnet::activation::v1::ListDevicesResponse> listDevices(QString pageToken,
                                                                       QList<DeviceStatus> statuses,
                                                                       QString accountId) override {
    const int number = static_cast<int>(pageRequests.size());
    pageRequests.push_back({pageToken, statuses, accountId});
    QPointer guard(this);
    while (holdPages && std::find(m_released.begin(), m_released.end(), number) == m_released.end()) {
      co_await qCoro(this, &ControlledActivation::released);
      if (!guard) throw ApiException(ApiException::kCancelled, QStringLiteral("test over"));
    }
    if (refusePages) {
      ++answered;
      throw *refusePages;
    }
    varnet::activation::v1::ListDevicesResponse page =
        co_await m_inner->listDevices(pageToken, statuses, accountId);
    ++answered;
    co_return page;
  }

  std::unique_ptr<DeviceWatch> watchDevices(qint64 fromSeq) override {
    watchFromSeqs.push_back(fromSeq);
    std::unique_ptr<DeviceWatch> watch = m_inner->watchDevices(fromSeq);
    m_watches.push_back(watch.get());
    // Connected before the caller, so it sees each event first.
    connect(
        watch.get(), &DeviceWatch::received, this,
        [this](const varnet::activation::v1::DeviceEvent& event, qint64 count) { seen.take(event, count); });
    connect(watch.get(), &DeviceWatch::failed, this,
            [this](const ApiException& error) { endCodes.push_back(error.code()); });
    return watch;
  }

  QCoro::Task<QList<Package>> listPackages() override { return m_inner->listPackages(); }
  QCoro::Task<varnet::activation::v1::ListPendingPairingsResponse> listPendingPairings() override {
    return m_inner->listPendingPairings();
  }
  QCoro::Task<varnet::activation::v1::ActivateDeviceResponse> activateDevice(
      ActivateDeviceArgs args) override {
    return m_inner->activateDevice(std::move(args));
  }
  QCoro::Task<Device> getDevice(QString deviceId) override { return m_inner->getDevice(std::move(deviceId)); }
  QCoro::Task<varnet::activation::v1::SetPackageResponse> setPackage(SetPackageArgs args) override {
    return m_inner->setPackage(std::move(args));
  }
  QCoro::Task<Device> suspendDevice(DeviceWriteArgs args) override {
    return m_inner->suspendDevice(std::move(args));
  }
  QCoro::Task<Device> resumeDevice(DeviceWriteArgs args) override {
    return m_inner->resumeDevice(std::move(args));
  }
  QCoro::Task<varnet::activation::v1::ReplaceDeviceResponse> replaceDevice(ReplaceDeviceArgs args) override {
    return m_inner->replaceDevice(std::move(args));
  }
  QCoro::Task<Device> revokeDevice(RevokeDeviceArgs args) override {
    return m_inner->revokeDevice(std::move(args));
  }
  QCoro::Task<Proposal> removeDevice(DeviceWriteArgs args) override {
    return m_inner->removeDevice(std::move(args));
  }
  QCoro::Task<varnet::activation::v1::ListJournalResponse> listJournal(QString subjectId,
                                                                       QString pageToken) override {
    return m_inner->listJournal(std::move(subjectId), std::move(pageToken));
  }
  QCoro::Task<varnet::activation::v1::ListProposalsResponse> listProposals(
      QList<ProposalState> filter) override {
    return m_inner->listProposals(std::move(filter));
  }
  QCoro::Task<Proposal> decideProposal(QString proposalId, bool approve, QString reason) override {
    return m_inner->decideProposal(std::move(proposalId), approve, std::move(reason));
  }

 signals:
  void released();

 private:
  ActivationApi* m_inner;
  std::vector<int> m_released;
  std::vector<QPointer<DeviceWatch>> m_watches;
};

// The session's sign-in client over the demo's, counting refreshes; a refresh can be made to fail.
class ControlledAuth final : public AuthApi {
 public:
  explicit ControlledAuth(AuthApi* inner) : m_inner(inner) {}

  int refreshes = 0;
  std::optional<ApiException> refuseRefresh;

  QCoro::Task<SessionState> login(LoginRequest request) override {
    return m_inner->login(std::move(request));
  }
  QCoro::Task<SessionState> refresh(SessionState state) override {
    ++refreshes;
    if (refuseRefresh) return refusedRefresh(*refuseRefresh);
    return m_inner->refresh(std::move(state));
  }
  QCoro::Task<void> logout(SessionState state) override { return m_inner->logout(std::move(state)); }

 private:
  static QCoro::Task<SessionState> refusedRefresh(ApiException error) {
    throw error;
    co_return SessionState{};
  }

  AuthApi* m_inner;
};

// The demo backend seen through ControlledActivation.
class ControlledBackend final : public Backend {
 public:
  explicit ControlledBackend(Backend* inner) : activationApi(inner->activation()), m_inner(inner) {}

  ControlledActivation activationApi;

  ActivationApi* activation() override { return &activationApi; }
  AssuranceApi* assurance() override { return m_inner->assurance(); }
  AuthApi* auth() override { return m_inner->auth(); }
  bool isLive() const override { return false; }

 private:
  Backend* m_inner;
};
