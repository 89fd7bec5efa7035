#pragma once

#include <exception>
#include <optional>
#include <utility>

#include <QCoro/QCoroSignal>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include "api/assurance_api.h"
#include "api/backend.h"
#include "support/steered_backend.h"

// Another backend's assurance service with the test's hand on it: it counts the calls and keeps
// their arguments, holds the operations the test names until it releases them, answers an
// operation with a failure or an answer of the test's instead of the inner service's.
class SteeredAssurance final : public QObject, public AssuranceApi {
  Q_OBJECT

 public:
  explicit SteeredAssurance(AssuranceApi* inner) : m_inner(inner) {}

  // Every call by operation name ("getRelease", "listCredentials", ...), in order.
  QStringList calls;
  QList<bool> includeRevokedSent;
  QList<bool> proposeRepairSent;
  QStringList reasonsSent;
  // Operations that wait for release().
  QSet<QString> held;
  // The next call of an operation fails with this, without reaching the inner service.
  QHash<QString, std::exception_ptr> nextFailure;
  // Answers in place of the inner service's.
  std::optional<varnet::activation::v1::ListCredentialsResponse> credentials;
  std::optional<varnet::activation::v1::GatewayView> gateway;
  std::optional<varnet::activation::v1::Reconciliation> reconciliation;
  std::optional<varnet::activation::v1::ListReconciliationsResponse> runs;
  std::optional<QList<Proposal>> ownerProposals;

  int count(const QString& operation) const { return int(calls.count(operation)); }

  // Lets every held call go on, oldest first, and holds no more.
  void release() {
    held.clear();
    for (const QPointer<HeldCall>& call : std::exchange(m_waiting, {}))
      if (call) emit call->go();
  }
  // Lets only the oldest held call go on.
  void releaseOldest() {
    if (m_waiting.isEmpty()) return;
    if (const QPointer<HeldCall> call = m_waiting.takeFirst()) emit call->go();
  }
  int waiting() const { return int(m_waiting.size()); }

  QCoro::Task<varnet::activation::v1::Digest> getDigest(QString date) override {
    co_await enter("getDigest");
    co_return co_await m_inner->getDigest(date);
  }
  QCoro::Task<varnet::activation::v1::Reconciliation> runReconciliation(bool proposeRepair) override {
    proposeRepairSent.append(proposeRepair);
    co_await enter("runReconciliation");
    if (reconciliation) co_return *reconciliation;
    co_return co_await m_inner->runReconciliation(proposeRepair);
  }
  QCoro::Task<varnet::activation::v1::ListReconciliationsResponse> listReconciliations() override {
    co_await enter("listReconciliations");
    if (runs) co_return *runs;
    co_return co_await m_inner->listReconciliations();
  }
  QCoro::Task<varnet::activation::v1::ChainVerdict> verifyJournalChain(QString expectedHash,
                                                                       qint64 fromSeq) override {
    co_await enter("verifyJournalChain");
    co_return co_await m_inner->verifyJournalChain(expectedHash, fromSeq);
  }
  QCoro::Task<varnet::activation::v1::ListCredentialsResponse> listCredentials(bool includeRevoked) override {
    includeRevokedSent.append(includeRevoked);
    co_await enter("listCredentials");
    if (credentials) co_return *credentials;
    co_return co_await m_inner->listCredentials(includeRevoked);
  }
  QCoro::Task<varnet::activation::v1::Release> getRelease() override {
    co_await enter("getRelease");
    co_return co_await m_inner->getRelease();
  }
  QCoro::Task<varnet::activation::v1::GatewayView> readGateway() override {
    co_await enter("readGateway");
    if (gateway) co_return *gateway;
    co_return co_await m_inner->readGateway();
  }
  QCoro::Task<Proposal> freeze(QString reason) override {
    reasonsSent.append(reason);
    co_await enter("freeze");
    co_return co_await m_inner->freeze(reason);
  }
  QCoro::Task<Proposal> unfreeze(QString reason) override {
    reasonsSent.append(reason);
    co_await enter("unfreeze");
    co_return co_await m_inner->unfreeze(reason);
  }
  QCoro::Task<Proposal> revokeApplicationCredentials(QString reason) override {
    reasonsSent.append(reason);
    co_await enter("revokeApplicationCredentials");
    co_return co_await m_inner->revokeApplicationCredentials(reason);
  }
  QCoro::Task<QList<Proposal>> listOwnerProposals() override {
    co_await enter("listOwnerProposals");
    if (ownerProposals) co_return *ownerProposals;
    co_return co_await m_inner->listOwnerProposals();
  }
  QCoro::Task<Proposal> decideOwnerProposal(QString proposalId, bool approve, QString reason) override {
    reasonsSent.append(reason);
    co_await enter("decideOwnerProposal");
    co_return co_await m_inner->decideOwnerProposal(proposalId, approve, reason);
  }

 private:
  // Records the call, waits while the test holds it, and throws the failure the test gave.
  QCoro::Task<> enter(const char* operation) {
    const QString name = QLatin1String(operation);
    calls.append(name);
    if (held.contains(name)) {
      QPointer<HeldCall> call = new HeldCall;
      call->setParent(this);
      m_waiting.append(call);
      co_await qCoro(call.data(), &HeldCall::go);
      if (call) call->deleteLater();
    }
    if (const std::exception_ptr failure = nextFailure.take(name)) std::rethrow_exception(failure);
  }

  AssuranceApi* m_inner;
  QList<QPointer<HeldCall>> m_waiting;
};

// Another backend (the demo's, say) whose assurance service the test steers.
class SteeredAssuranceBackend final : public Backend {
 public:
  explicit SteeredAssuranceBackend(Backend* inner) : assuranceApi(inner->assurance()), m_inner(inner) {}

  ActivationApi* activation() override { return m_inner->activation(); }
  AssuranceApi* assurance() override { return &assuranceApi; }
  AuthApi* auth() override { return m_inner->auth(); }
  bool isLive() const override { return false; }

  SteeredAssurance assuranceApi;

 private:
  Backend* m_inner;
};
