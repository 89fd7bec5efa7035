/*
 * Declares the demo's implementation of AssuranceApi, whose calls all go through the backend to
 * the store. The object keeps only a reference to that backend and returns tasks, so a refusal
 * surfaces when the task is awaited.
 */
#pragma once

#include "api/assurance_api.h"

class FakeBackend;

// The assurance operations of the demo backend, answered by the store as the signed-in owner.
class FakeAssuranceApi final : public AssuranceApi {
 public:
  // Runs while the backend is still being constructed, so it may keep the reference but not call
  // through it.
  explicit FakeAssuranceApi(FakeBackend& backend) : m_backend(backend) {}

  QCoro::Task<varnet::activation::v1::Digest> getDigest(QString date) override;
  QCoro::Task<varnet::activation::v1::Reconciliation> runReconciliation(bool proposeRepair) override;
  QCoro::Task<varnet::activation::v1::ListReconciliationsResponse> listReconciliations() override;
  QCoro::Task<varnet::activation::v1::ChainVerdict> verifyJournalChain(QString expectedHash,
                                                                       qint64 fromSeq) override;
  QCoro::Task<varnet::activation::v1::ListCredentialsResponse> listCredentials(bool includeRevoked) override;
  QCoro::Task<varnet::activation::v1::Release> getRelease() override;
  QCoro::Task<varnet::activation::v1::GatewayView> readGateway() override;
  QCoro::Task<Proposal> freeze(QString reason) override;
  QCoro::Task<Proposal> unfreeze(QString reason) override;
  QCoro::Task<Proposal> revokeApplicationCredentials(QString reason) override;
  QCoro::Task<QList<Proposal>> listOwnerProposals() override;
  QCoro::Task<Proposal> decideOwnerProposal(QString proposalId, bool approve, QString reason) override;

 private:
  // Not owned; the backend owns this object and therefore outlives it.
  FakeBackend& m_backend;
};
