#include "fake/fake_assurance_api.h"

#include "fake/fake_backend.h"
#include "fake/fake_request_meta.h"
#include "fake/fake_store.h"

namespace pb = varnet::activation::v1;

QCoro::Task<pb::Digest> FakeAssuranceApi::getDigest(QString date) {
  const FakeActor actor = m_backend.actor();
  pb::GetDigestRequest request;
  *request.mutable_meta() = FakeRequestMeta::read(actor.operatorId);
  request.set_date(date.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->getDigest(actor, request);
}

QCoro::Task<pb::Reconciliation> FakeAssuranceApi::runReconciliation(bool proposeRepair) {
  const FakeActor actor = m_backend.actor();
  pb::RunReconciliationRequest request;
  *request.mutable_meta() = FakeRequestMeta::write(actor.operatorId);
  request.set_propose_repair(proposeRepair);
  co_await m_backend.pause();
  co_return m_backend.store()->runReconciliation(actor, request);
}

QCoro::Task<pb::ListReconciliationsResponse> FakeAssuranceApi::listReconciliations() {
  const FakeActor actor = m_backend.actor();
  pb::ListReconciliationsRequest request;
  *request.mutable_meta() = FakeRequestMeta::read(actor.operatorId);
  request.set_page_size(50);
  co_await m_backend.pause();
  co_return m_backend.store()->listReconciliations(actor, request);
}

QCoro::Task<pb::ChainVerdict> FakeAssuranceApi::verifyJournalChain(QString expectedHash, qint64 fromSeq) {
  const FakeActor actor = m_backend.actor();
  pb::VerifyJournalChainRequest request;
  *request.mutable_meta() = FakeRequestMeta::read(actor.operatorId);
  request.set_from_seq(fromSeq);
  request.set_expected_hash(expectedHash.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->verifyJournalChain(actor, request);
}

QCoro::Task<pb::ListCredentialsResponse> FakeAssuranceApi::listCredentials(bool includeRevoked) {
  const FakeActor actor = m_backend.actor();
  pb::ListCredentialsRequest request;
  *request.mutable_meta() = FakeRequestMeta::read(actor.operatorId);
  request.set_include_revoked(includeRevoked);
  co_await m_backend.pause();
  co_return m_backend.store()->listCredentials(actor, request);
}

QCoro::Task<pb::Release> FakeAssuranceApi::getRelease() {
  const FakeActor actor = m_backend.actor();
  pb::GetReleaseRequest request;
  *request.mutable_meta() = FakeRequestMeta::read(actor.operatorId);
  co_await m_backend.pause();
  co_return m_backend.store()->getRelease(actor, request);
}

QCoro::Task<pb::GatewayView> FakeAssuranceApi::readGateway() {
  const FakeActor actor = m_backend.actor();
  pb::ReadGatewayRequest request;
  *request.mutable_meta() = FakeRequestMeta::read(actor.operatorId);
  co_await m_backend.pause();
  co_return m_backend.store()->readGateway(actor, request);
}

QCoro::Task<AssuranceApi::Proposal> FakeAssuranceApi::freeze(QString reason) {
  const FakeActor actor = m_backend.actor();
  pb::FreezeRequest request;
  *request.mutable_meta() = FakeRequestMeta::write(actor.operatorId);
  request.set_reason(reason.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->freeze(actor, request);
}

QCoro::Task<AssuranceApi::Proposal> FakeAssuranceApi::unfreeze(QString reason) {
  const FakeActor actor = m_backend.actor();
  pb::UnfreezeRequest request;
  *request.mutable_meta() = FakeRequestMeta::write(actor.operatorId);
  request.set_reason(reason.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->unfreeze(actor, request);
}

QCoro::Task<AssuranceApi::Proposal> FakeAssuranceApi::revokeApplicationCredentials(QString reason) {
  const FakeActor actor = m_backend.actor();
  pb::RevokeApplicationCredentialsRequest request;
  *request.mutable_meta() = FakeRequestMeta::write(actor.operatorId);
  request.set_reason(reason.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->revokeApplicationCredentials(actor, request);
}

QCoro::Task<QList<AssuranceApi::Proposal>> FakeAssuranceApi::listOwnerProposals() {
  const FakeActor actor = m_backend.actor();
  pb::ListOwnerProposalsRequest request;
  *request.mutable_meta() = FakeRequestMeta::read(actor.operatorId);
  request.add_state(pb::PROPOSAL_STATE_PROPOSED);
  co_await m_backend.pause();
  const pb::ListOwnerProposalsResponse answer = m_backend.store()->listOwnerProposals(actor, request);
  QList<Proposal> proposals(answer.proposals().begin(), answer.proposals().end());
  co_return proposals;
}

QCoro::Task<AssuranceApi::Proposal> FakeAssuranceApi::decideOwnerProposal(QString proposalId, bool approve,
                                                                          QString reason) {
  const FakeActor actor = m_backend.actor();
  pb::DecideOwnerProposalRequest request;
  *request.mutable_meta() = FakeRequestMeta::write(actor.operatorId);
  request.set_proposal_id(proposalId.toStdString());
  request.set_approve(approve);
  request.set_reason(reason.toStdString());
  co_await m_backend.pause();
  co_return m_backend.store()->decideOwnerProposal(actor, request);
}
