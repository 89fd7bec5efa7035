#pragma once

#include <functional>
#include <memory>

#include "activation/v1/assurance.grpc.pb.h"
#include "api/assurance_api.h"
#include "grpc/call_support.h"

// The owner's console operations over gRPC, on the assurance channel. Every write draws a fresh
// idempotency key once per call; reads build their request anew for every attempt.
class GrpcAssuranceApi final : public AssuranceApi {
 public:
  using Stub = varnet::activation::v1::AssuranceService::Stub;

  static constexpr int kReconciliationPageSize = 50;

  // stubs gives the service client for a call that starts now (null when there is no channel).
  GrpcAssuranceApi(std::function<std::shared_ptr<Stub>()> stubs, CallSupport* support);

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
  std::function<std::shared_ptr<Stub>()> m_stubs;
  CallSupport* m_support;
};
