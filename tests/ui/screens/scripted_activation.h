#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QCoro/QCoroSignal>
#include <QList>
#include <QObject>
#include <QPointer>

#include "api/activation_api.h"
#include "api/backend.h"
#include "support/scripted_backend.h"

// One answer the test holds back until it lets it go.
class HeldAnswer final : public QObject {
  Q_OBJECT

 signals:
  void go();
};

// The activation service as a test writes it: the catalogue, the answers to activations (a
// device, a proposal or a failure, in turn), the device the push poll reads and the pairing list,
// each call counted and any of them held until the test releases it. What is not scripted is
// refused.
class ScriptedActivation final : public QObject, public ActivationApi {
  Q_OBJECT

 public:
  using Answer = varnet::activation::v1::ActivateDeviceResponse;
  using Pairings = varnet::activation::v1::ListPendingPairingsResponse;

  QList<Package> packages;
  std::exception_ptr packagesFailure;

  std::vector<ActivateDeviceArgs> activations;
  // Taken in turn; when empty, an activation answers with an empty response.
  std::deque<std::function<Answer()>> activateAnswers;
  bool holdActivations = false;

  // The device of each poll call, by its number (1 for the first) and the id asked for.
  std::function<Device(int call, const QString& deviceId)> deviceAnswer;
  int getDeviceCalls = 0;
  int getDeviceAnswers = 0;
  bool holdGetDevice = false;

  std::optional<Pairings> pairings;
  // Taken once by the next pairing list call.
  std::exception_ptr nextPairingsFailure;
  int pairingsCalls = 0;

  // Lets the held calls go on, oldest first.
  void releaseAll() {
    for (const QPointer<HeldAnswer>& held : std::exchange(m_held, {}))
      if (held) emit held->go();
  }
  // Lets only the newest held call go on.
  void releaseNewest() {
    if (m_held.isEmpty()) return;
    if (const QPointer<HeldAnswer> held = m_held.takeLast()) emit held->go();
  }
  // Lets only the oldest held call go on.
  void releaseOldest() {
    if (m_held.isEmpty()) return;
    if (const QPointer<HeldAnswer> held = m_held.takeFirst()) emit held->go();
  }
  int heldCount() const { return static_cast<int>(m_held.size()); }

  QCoro::Task<varnet::activation::v1::ListDevicesResponse> listDevices(QString token,
                                                                       QList<DeviceStatus> filter,
                                                                       QString account) override {
    return m_rest.listDevices(token, filter, account);
  }
  QCoro::Task<varnet::activation::v1::SetPackageResponse> setPackage(SetPackageArgs args) override {
    return m_rest.setPackage(args);
  }
  QCoro::Task<Device> suspendDevice(DeviceWriteArgs args) override { return m_rest.suspendDevice(args); }
  QCoro::Task<Device> resumeDevice(DeviceWriteArgs args) override { return m_rest.resumeDevice(args); }
  QCoro::Task<varnet::activation::v1::ReplaceDeviceResponse> replaceDevice(ReplaceDeviceArgs args) override {
    return m_rest.replaceDevice(args);
  }
  QCoro::Task<Device> revokeDevice(RevokeDeviceArgs args) override { return m_rest.revokeDevice(args); }
  QCoro::Task<Proposal> removeDevice(DeviceWriteArgs args) override { return m_rest.removeDevice(args); }
  QCoro::Task<varnet::activation::v1::ListJournalResponse> listJournal(QString subject,
                                                                       QString token) override {
    return m_rest.listJournal(subject, token);
  }
  QCoro::Task<varnet::activation::v1::ListProposalsResponse> listProposals(
      QList<ProposalState> filter) override {
    return m_rest.listProposals(filter);
  }
  QCoro::Task<Proposal> decideProposal(QString id, bool approve, QString reason) override {
    return m_rest.decideProposal(id, approve, reason);
  }
  std::unique_ptr<DeviceWatch> watchDevices(qint64 fromSeq) override { return m_rest.watchDevices(fromSeq); }

  QCoro::Task<QList<Package>> listPackages() override {
    co_await gate(false);
    if (packagesFailure) std::rethrow_exception(packagesFailure);
    co_return QList<Package>(packages);
  }
  QCoro::Task<Answer> activateDevice(ActivateDeviceArgs args) override {
    activations.push_back(args);
    std::function<Answer()> answer;
    if (!activateAnswers.empty()) {
      answer = std::move(activateAnswers.front());
      activateAnswers.pop_front();
    }
    co_await gate(holdActivations);
    co_return answer ? answer() : Answer{};
  }
  QCoro::Task<Device> getDevice(QString deviceId) override {
    const int call = ++getDeviceCalls;
    co_await gate(holdGetDevice);
    ++getDeviceAnswers;
    co_return deviceAnswer(call, deviceId);
  }
  QCoro::Task<Pairings> listPendingPairings() override {
    ++pairingsCalls;
    co_await gate(false);
    if (nextPairingsFailure) std::rethrow_exception(std::exchange(nextPairingsFailure, nullptr));
    if (!pairings) throw notScripted();
    co_return Pairings(*pairings);
  }

 private:
  // Every answer arrives on a later turn of the event loop, as a real call's does.
  QCoro::Task<> gate(bool hold) {
    QPointer<HeldAnswer> held = new HeldAnswer;
    held->setParent(this);
    if (hold) {
      m_held.append(held);
    } else {
      QMetaObject::invokeMethod(held.data(), &HeldAnswer::go, Qt::QueuedConnection);
    }
    co_await qCoro(held.data(), &HeldAnswer::go);
    if (held) held->deleteLater();
  }

  QList<QPointer<HeldAnswer>> m_held;
  UnscriptedActivation m_rest;
};

class ScriptedActivationBackend final : public Backend {
 public:
  ScriptedActivation api;
  UnscriptedAssurance assurance_;
  ScriptedSignIn signIn;

  ActivationApi* activation() override { return &api; }
  AssuranceApi* assurance() override { return &assurance_; }
  AuthApi* auth() override { return &signIn; }
  bool isLive() const override { return true; }
};
