/*
 * Answers the oversight calls of the demo from its store: digests, reconciliations, journal
 * checks, credentials, release, gateway and owner proposals. Each method fills one protobuf
 * request with meta from the backend and awaits m_backend.call() with the matching FakeStore
 * method. Freezing, unfreezing and revoking application credentials answer with a proposal, which
 * listOwnerProposals() and decideOwnerProposal() are there to follow up.
 */
#include "fake/fake_assurance_api.h"

#include "fake/fake_backend.h"
#include "fake/fake_store.h"

namespace pb = varnet::activation::v1;

QCoro::Task<pb::Digest> FakeAssuranceApi::getDigest(QString date) {
  pb::GetDigestRequest request;
  *request.mutable_meta() = m_backend.readMeta();
  // The date goes over as text and is not parsed here, so a malformed one is left to the store.
  request.set_date(date.toStdString());
  co_return co_await m_backend.call(&FakeStore::getDigest, std::move(request));
}

// Sent with write meta even when proposeRepair is false, unlike listReconciliations(), which only
// reads.
QCoro::Task<pb::Reconciliation> FakeAssuranceApi::runReconciliation(bool proposeRepair) {
  pb::RunReconciliationRequest request;
  *request.mutable_meta() = m_backend.writeMeta();
  request.set_propose_repair(proposeRepair);
  co_return co_await m_backend.call(&FakeStore::runReconciliation, std::move(request));
}

QCoro::Task<pb::ListReconciliationsResponse> FakeAssuranceApi::listReconciliations() {
  pb::ListReconciliationsRequest request;
  *request.mutable_meta() = m_backend.readMeta();
  // One request for up to 50 runs; the method takes no page token.
  request.set_page_size(50);
  co_return co_await m_backend.call(&FakeStore::listReconciliations, std::move(request));
}

// Sent as a read. The starting sequence and the expected hash are both passed on as given, and the
// comparison is left to the store, whose verdict comes back unchanged.
QCoro::Task<pb::ChainVerdict> FakeAssuranceApi::verifyJournalChain(QString expectedHash, qint64 fromSeq) {
  pb::VerifyJournalChainRequest request;
  *request.mutable_meta() = m_backend.readMeta();
  request.set_from_seq(fromSeq);
  request.set_expected_hash(expectedHash.toStdString());
  co_return co_await m_backend.call(&FakeStore::verifyJournalChain, std::move(request));
}

QCoro::Task<pb::ListCredentialsResponse> FakeAssuranceApi::listCredentials(bool includeRevoked) {
  pb::ListCredentialsRequest request;
  *request.mutable_meta() = m_backend.readMeta();
  request.set_include_revoked(includeRevoked);
  co_return co_await m_backend.call(&FakeStore::listCredentials, std::move(request));
}

QCoro::Task<pb::Release> FakeAssuranceApi::getRelease() {
  pb::GetReleaseRequest request;
  *request.mutable_meta() = m_backend.readMeta();
  co_return co_await m_backend.call(&FakeStore::getRelease, std::move(request));
}

QCoro::Task<pb::GatewayView> FakeAssuranceApi::readGateway() {
  pb::ReadGatewayRequest request;
  *request.mutable_meta() = m_backend.readMeta();
  co_return co_await m_backend.call(&FakeStore::readGateway, std::move(request));
}

// The answer is a proposal, so a successful return does not mean that the service is frozen.
// ServiceMode is not touched here either.
QCoro::Task<AssuranceApi::Proposal> FakeAssuranceApi::freeze(QString reason) {
  pb::FreezeRequest request;
  *request.mutable_meta() = m_backend.writeMeta();
  request.set_reason(reason.toStdString());
  co_return co_await m_backend.call(&FakeStore::freeze, std::move(request));
}

QCoro::Task<AssuranceApi::Proposal> FakeAssuranceApi::unfreeze(QString reason) {
  pb::UnfreezeRequest request;
  *request.mutable_meta() = m_backend.writeMeta();
  request.set_reason(reason.toStdString());
  co_return co_await m_backend.call(&FakeStore::unfreeze, std::move(request));
}

// Names no credential: the request carries only the reason and its meta.
QCoro::Task<AssuranceApi::Proposal> FakeAssuranceApi::revokeApplicationCredentials(QString reason) {
  pb::RevokeApplicationCredentialsRequest request;
  *request.mutable_meta() = m_backend.writeMeta();
  request.set_reason(reason.toStdString());
  co_return co_await m_backend.call(&FakeStore::revokeApplicationCredentials, std::move(request));
}

QCoro::Task<QList<AssuranceApi::Proposal>> FakeAssuranceApi::listOwnerProposals() {
  pb::ListOwnerProposalsRequest request;
  *request.mutable_meta() = m_backend.readMeta();
  // Asks only for proposals still in the proposed state, the ones that can await a decision. The
  // rows are then copied out of the response, and the rest of it is dropped.
  request.add_state(pb::PROPOSAL_STATE_PROPOSED);
  const pb::ListOwnerProposalsResponse answer =
      co_await m_backend.call(&FakeStore::listOwnerProposals, std::move(request));
  QList<Proposal> proposals(answer.proposals().begin(), answer.proposals().end());
  co_return proposals;
}

// Owner proposals have their own request type and store method, apart from
// FakeActivationApi::decideProposal(), so an id from listOwnerProposals() belongs here.
QCoro::Task<AssuranceApi::Proposal> FakeAssuranceApi::decideOwnerProposal(QString proposalId, bool approve,
                                                                          QString reason) {
  pb::DecideOwnerProposalRequest request;
  *request.mutable_meta() = m_backend.writeMeta();
  request.set_proposal_id(proposalId.toStdString());
  request.set_approve(approve);
  request.set_reason(reason.toStdString());
  co_return co_await m_backend.call(&FakeStore::decideOwnerProposal, std::move(request));
}
