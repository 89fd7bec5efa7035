/*
 * Provides an activation service that lists and decides proposals held in memory, and a backend
 * that serves it. Calls are recorded on entry, may wait for the test, and only then look at the
 * failure settings and the proposal list, so a test can change either while a call is held. Held
 * lists and held decisions wait on one shared signal and check their own release condition each
 * time it wakes them. Operations that do not concern proposals go to an UnscriptedActivation,
 * which refuses them.
 */
#pragma once

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include <QCoro/QCoroSignal>
#include <QList>
#include <QObject>
#include <QPointer>

#include "api/activation_api.h"
#include "api/backend.h"
#include "core/api_exception.h"
#include "support/scripted_backend.h"

namespace scripted {

// Builds a proposal from its id: "7" gives subject "dev_7" and summary "Summary of 7". The times
// are fixed and not taken from the clock: expiry is 86,400 seconds, or 24 hours, after the
// proposal.
inline varnet::activation::v1::Proposal proposal(
    const QString& id, const QString& action = QStringLiteral("device.remove"),
    const QString& proposer = QStringLiteral("anvik"),
    varnet::activation::v1::ProposalState state = varnet::activation::v1::PROPOSAL_STATE_PROPOSED) {
  varnet::activation::v1::Proposal p;
  p.set_id(id.toStdString());
  p.set_operator_id("demo-b");
  p.set_action(action.toStdString());
  p.set_subject(("dev_" + id).toStdString());
  p.set_summary(("Summary of " + id).toStdString());
  p.set_proposer(proposer.toStdString());
  p.set_state(state);
  p.mutable_proposed_at()->set_seconds(1'772'445'600);
  p.mutable_expires_at()->set_seconds(1'772'532'000);
  // Proposed and expired proposals carry no decision. Those in other states get a decider, a
  // reason and a decision time 3,600 seconds, or one hour, after the proposal.
  if (state != varnet::activation::v1::PROPOSAL_STATE_PROPOSED &&
      state != varnet::activation::v1::PROPOSAL_STATE_EXPIRED) {
    p.set_decider("borel");
    p.set_decision_reason("decided by the test");
    p.mutable_decided_at()->set_seconds(1'772'449'200);
  }
  return p;
}

}  // namespace scripted

// An activation service whose proposals the test holds: listProposals answers from the list it
// holds at the moment of answering, filtered by state; decideProposal decides in that list. Lists
// and decisions can be held until the test releases them, and made to fail.
class ScriptedProposals final : public QObject, public ActivationApi {
  Q_OBJECT

 public:
  struct Decision {
    QString id;
    bool approve = false;
    QString reason;
  };

  QList<Proposal> proposals;
  std::vector<QList<ProposalState>> listRequests;
  // Requests answered (or refused) so far.
  int listsAnswered = 0;
  // Clearing this does not wake a list that is already waiting; it goes on at the next released().
  bool holdLists = false;
  // Stays in force for each list answered until the test clears it, unlike nextDecisionFailure,
  // which is used up by one decision.
  std::exception_ptr refuseLists;
  std::vector<Decision> decisions;
  bool holdDecisions = false;
  std::exception_ptr nextDecisionFailure;

  // Lets list request number n (counted from 0) be answered.
  void releaseList(int n) {
    // The number is kept for good, so a request can be released before it is made. Releasing 1
    // before 0 makes the later request answer first.
    m_releasedLists.push_back(n);
    emit released();
  }
  void releaseDecision() {
    m_decisionReleased = true;
    emit released();
  }

  QCoro::Task<varnet::activation::v1::ListProposalsResponse> listProposals(
      QList<ProposalState> filter) override {
    // Taken before the push, so the number is also the index of this request in listRequests.
    const int number = static_cast<int>(listRequests.size());
    listRequests.push_back(filter);
    QPointer guard(this);
    // A loop, because released() also fires for other lists and for decisions. With request 0
    // held, releaseList(1) wakes it, 0 is not found among the released numbers, and it waits
    // again.
    while (holdLists &&
           std::find(m_releasedLists.begin(), m_releasedLists.end(), number) == m_releasedLists.end()) {
      co_await qCoro(this, &ScriptedProposals::released);
      // The service may be destroyed during the wait, so this check must come before the loop
      // condition reads members again.
      if (!guard) throw ApiException(ApiException::kCancelled, QStringLiteral("test over"));
    }
    ++listsAnswered;
    if (refuseLists) std::rethrow_exception(refuseLists);
    varnet::activation::v1::ListProposalsResponse answer;
    // An empty filter lets every proposal through.
    for (const Proposal& p : std::as_const(proposals))
      if (filter.isEmpty() || filter.contains(p.state())) *answer.add_proposals() = p;
    co_return answer;
  }

  QCoro::Task<Proposal> decideProposal(QString id, bool approve, QString reason) override {
    decisions.push_back({id, approve, reason});
    QPointer guard(this);
    // Cleared on each call, so a releaseDecision() made earlier does not count; the release must
    // follow the call it is meant for.
    m_decisionReleased = false;
    while (holdDecisions && !m_decisionReleased) {
      co_await qCoro(this, &ScriptedProposals::released);
      if (!guard) throw ApiException(ApiException::kCancelled, QStringLiteral("test over"));
    }
    // The exchange empties the member as it throws, so a retry can succeed. The proposals are
    // still untouched at this point.
    if (nextDecisionFailure) std::rethrow_exception(std::exchange(nextDecisionFailure, nullptr));
    // Changes the stored proposal through the reference, so later lists show the decision, and
    // returns a copy. The current state is not checked: deciding the same id twice overwrites the
    // first decision.
    for (Proposal& p : proposals) {
      if (QString::fromStdString(p.id()) != id) continue;
      p.set_state(approve ? varnet::activation::v1::PROPOSAL_STATE_APPROVED
                          : varnet::activation::v1::PROPOSAL_STATE_REJECTED);
      p.set_decider("borel");
      p.set_decision_reason(reason.toStdString());
      co_return p;
    }
    // Reached when no proposal has this id; the attempt is in decisions all the same.
    throw ApiException(ApiException::kNotFound, QStringLiteral("proposal not found"));
  }

  // Everything else is not for these tests.
  QCoro::Task<QList<Package>> listPackages() override { return m_rest.listPackages(); }
  QCoro::Task<varnet::activation::v1::ListPendingPairingsResponse> listPendingPairings() override {
    return m_rest.listPendingPairings();
  }
  QCoro::Task<varnet::activation::v1::ActivateDeviceResponse> activateDevice(
      ActivateDeviceArgs args) override {
    return m_rest.activateDevice(std::move(args));
  }
  QCoro::Task<varnet::activation::v1::ListDevicesResponse> listDevices(QString token,
                                                                       QList<DeviceStatus> filter,
                                                                       QString account) override {
    return m_rest.listDevices(std::move(token), std::move(filter), std::move(account));
  }
  QCoro::Task<Device> getDevice(QString id) override { return m_rest.getDevice(std::move(id)); }
  QCoro::Task<varnet::activation::v1::SetPackageResponse> setPackage(SetPackageArgs args) override {
    return m_rest.setPackage(std::move(args));
  }
  QCoro::Task<Device> suspendDevice(DeviceWriteArgs args) override {
    return m_rest.suspendDevice(std::move(args));
  }
  QCoro::Task<Device> resumeDevice(DeviceWriteArgs args) override {
    return m_rest.resumeDevice(std::move(args));
  }
  QCoro::Task<varnet::activation::v1::ReplaceDeviceResponse> replaceDevice(ReplaceDeviceArgs args) override {
    return m_rest.replaceDevice(std::move(args));
  }
  QCoro::Task<Device> revokeDevice(RevokeDeviceArgs args) override {
    return m_rest.revokeDevice(std::move(args));
  }
  QCoro::Task<Proposal> removeDevice(DeviceWriteArgs args) override {
    return m_rest.removeDevice(std::move(args));
  }
  QCoro::Task<varnet::activation::v1::ListJournalResponse> listJournal(QString subject,
                                                                       QString token) override {
    return m_rest.listJournal(std::move(subject), std::move(token));
  }
  std::unique_ptr<DeviceWatch> watchDevices(qint64 fromSeq) override { return m_rest.watchDevices(fromSeq); }

 signals:
  void released();

 private:
  UnscriptedActivation m_rest;
  std::vector<int> m_releasedLists;
  bool m_decisionReleased = false;
};

// A live-looking backend whose activation service is ScriptedProposals.
class ScriptedProposalsBackend final : public Backend {
 public:
  // Public, so that a test can fill the proposals and steer the holds directly on the object that
  // activation() lends out.
  ScriptedProposals activationApi;
  ScriptedSignIn signIn;
  UnscriptedAssurance assuranceApi;

  ActivationApi* activation() override { return &activationApi; }
  AssuranceApi* assurance() override { return &assuranceApi; }
  AuthApi* auth() override { return &signIn; }
  bool isLive() const override { return true; }
};
