/*
 * Carries the assurance operations over gRPC, with CallSupport running the calls and supplying the
 * request meta. Reads fill their request inside a builder that runs once per attempt, so they
 * capture their arguments by value; writes fill it up front and hand out copies. Most operations
 * pass on the task from run() as it is, and only listOwnerProposals waits for the answer to unpack
 * it. The stub lambdas come from a macro that calls m_stubs(), so it works only inside member
 * functions.
 */
#include "grpc/grpc_assurance_api.h"

namespace v1 = varnet::activation::v1;

// Every operation is the same few lines: a request (built per attempt for a read, once for a
// write) and one generated method of the stub, in its PrepareAsync form.
#define ORVEL_STUB_METHOD(Method)                                       \
  [stub = m_stubs()](auto* context, const auto& request, auto* queue) { \
    return stub->PrepareAsync##Method(context, request, queue);         \
  }

// Only the pointer to the call support is kept, and the read builders copy it, so the support must
// outlive the calls made through this object.
GrpcAssuranceApi::GrpcAssuranceApi(std::function<std::shared_ptr<Stub>()> stubs, CallSupport* support)
    : m_stubs(std::move(stubs)), m_support(support) {}

// The date is passed on as text without being parsed or checked here, so judging it is left to the
// service.
QCoro::Task<v1::Digest> GrpcAssuranceApi::getDigest(QString date) {
  std::function<v1::GetDigestRequest()> build = [support = m_support, date] {
    v1::GetDigestRequest request;
    *request.mutable_meta() = support->meta();
    request.set_date(date.toStdString());
    return request;
  };
  // The macro pastes the method name, so GetDigest becomes PrepareAsyncGetDigest. Its stub capture
  // is evaluated here, once, and later attempts share that client.
  return m_support->run<v1::Digest>(
      unaryCall<v1::GetDigestRequest, v1::Digest>(build, ORVEL_STUB_METHOD(GetDigest)));
}

// Treated as a write although it returns a report: the request is built once, so a retry repeats
// the same meta and does not look like a second run.
QCoro::Task<v1::Reconciliation> GrpcAssuranceApi::runReconciliation(bool proposeRepair) {
  v1::RunReconciliationRequest request;
  *request.mutable_meta() = m_support->meta(std::nullopt, true);
  request.set_propose_repair(proposeRepair);
  return m_support->run<v1::Reconciliation>(unaryCall<v1::RunReconciliationRequest, v1::Reconciliation>(
      [request] { return request; }, ORVEL_STUB_METHOD(RunReconciliation)));
}

QCoro::Task<v1::ListReconciliationsResponse> GrpcAssuranceApi::listReconciliations() {
  std::function<v1::ListReconciliationsRequest()> build = [support = m_support] {
    v1::ListReconciliationsRequest request;
    *request.mutable_meta() = support->meta();
    // Sets a page size but no page token, and the response is returned whole. One call thus asks
    // for a single page, and nothing here goes on to the next.
    request.set_page_size(kReconciliationPageSize);
    return request;
  };
  return m_support->run<v1::ListReconciliationsResponse>(
      unaryCall<v1::ListReconciliationsRequest, v1::ListReconciliationsResponse>(
          build, ORVEL_STUB_METHOD(ListReconciliations)));
}

// Nothing is hashed or compared here: the start and the expected hash are forwarded, and the
// verdict is the service's own.
QCoro::Task<v1::ChainVerdict> GrpcAssuranceApi::verifyJournalChain(QString expectedHash, qint64 fromSeq) {
  std::function<v1::VerifyJournalChainRequest()> build = [support = m_support, expectedHash, fromSeq] {
    v1::VerifyJournalChainRequest request;
    *request.mutable_meta() = support->meta();
    request.set_from_seq(fromSeq);
    request.set_expected_hash(expectedHash.toStdString());
    return request;
  };
  return m_support->run<v1::ChainVerdict>(unaryCall<v1::VerifyJournalChainRequest, v1::ChainVerdict>(
      build, ORVEL_STUB_METHOD(VerifyJournalChain)));
}

// The flag is sent with the request, so any filtering happens at the service and the list is not
// narrowed again here.
QCoro::Task<v1::ListCredentialsResponse> GrpcAssuranceApi::listCredentials(bool includeRevoked) {
  std::function<v1::ListCredentialsRequest()> build = [support = m_support, includeRevoked] {
    v1::ListCredentialsRequest request;
    *request.mutable_meta() = support->meta();
    request.set_include_revoked(includeRevoked);
    return request;
  };
  return m_support->run<v1::ListCredentialsResponse>(
      unaryCall<v1::ListCredentialsRequest, v1::ListCredentialsResponse>(build,
                                                                         ORVEL_STUB_METHOD(ListCredentials)));
}

QCoro::Task<v1::Release> GrpcAssuranceApi::getRelease() {
  std::function<v1::GetReleaseRequest()> build = [support = m_support] {
    v1::GetReleaseRequest request;
    *request.mutable_meta() = support->meta();
    return request;
  };
  return m_support->run<v1::Release>(
      unaryCall<v1::GetReleaseRequest, v1::Release>(build, ORVEL_STUB_METHOD(GetRelease)));
}

QCoro::Task<v1::GatewayView> GrpcAssuranceApi::readGateway() {
  std::function<v1::ReadGatewayRequest()> build = [support = m_support] {
    v1::ReadGatewayRequest request;
    *request.mutable_meta() = support->meta();
    return request;
  };
  return m_support->run<v1::GatewayView>(
      unaryCall<v1::ReadGatewayRequest, v1::GatewayView>(build, ORVEL_STUB_METHOD(ReadGateway)));
}

// Answers with a Proposal, so a successful return tells the caller which proposal came of the
// request, not that a freeze is in force.
QCoro::Task<AssuranceApi::Proposal> GrpcAssuranceApi::freeze(QString reason) {
  v1::FreezeRequest request;
  *request.mutable_meta() = m_support->meta(std::nullopt, true);
  request.set_reason(reason.toStdString());
  return m_support->run<Proposal>(
      unaryCall<v1::FreezeRequest, Proposal>([request] { return request; }, ORVEL_STUB_METHOD(Freeze)));
}

QCoro::Task<AssuranceApi::Proposal> GrpcAssuranceApi::unfreeze(QString reason) {
  // Built before the call and without a caller's key. Retries within this call repeat the same
  // meta, while a second unfreeze() gets its own.
  v1::UnfreezeRequest request;
  *request.mutable_meta() = m_support->meta(std::nullopt, true);
  request.set_reason(reason.toStdString());
  return m_support->run<Proposal>(
      unaryCall<v1::UnfreezeRequest, Proposal>([request] { return request; }, ORVEL_STUB_METHOD(Unfreeze)));
}

// The reason travels inside the request copied by the lambda, so the QString argument is no longer
// needed once this function returns.
QCoro::Task<AssuranceApi::Proposal> GrpcAssuranceApi::revokeApplicationCredentials(QString reason) {
  v1::RevokeApplicationCredentialsRequest request;
  *request.mutable_meta() = m_support->meta(std::nullopt, true);
  request.set_reason(reason.toStdString());
  return m_support->run<Proposal>(unaryCall<v1::RevokeApplicationCredentialsRequest, Proposal>(
      [request] { return request; }, ORVEL_STUB_METHOD(RevokeApplicationCredentials)));
}

QCoro::Task<QList<AssuranceApi::Proposal>> GrpcAssuranceApi::listOwnerProposals() {
  std::function<v1::ListOwnerProposalsRequest()> build = [support = m_support] {
    v1::ListOwnerProposalsRequest request;
    *request.mutable_meta() = support->meta();
    // Asks only for proposals in the proposed state. add_state() appends, so it belongs on the new
    // request made for each attempt: three attempts send one state each, whereas a shared request
    // would gather three.
    request.add_state(v1::PROPOSAL_STATE_PROPOSED);
    return request;
  };
  auto call = unaryCall<v1::ListOwnerProposalsRequest, v1::ListOwnerProposalsResponse>(
      std::move(build), ORVEL_STUB_METHOD(ListOwnerProposals));
  // Kept out of the co_await expression: GCC 12 destroys temporaries there twice.
  auto pending = m_support->run<v1::ListOwnerProposalsResponse>(std::move(call));
  const v1::ListOwnerProposalsResponse answer = co_await pending;
  // Keeps the order of the answer; unlike the package list in the activation API, nothing is
  // sorted here.
  QList<Proposal> proposals(answer.proposals().begin(), answer.proposals().end());
  co_return proposals;
}

// Approval and refusal take the same path and differ only in the approve flag; the reason is sent
// in both cases.
QCoro::Task<AssuranceApi::Proposal> GrpcAssuranceApi::decideOwnerProposal(QString proposalId, bool approve,
                                                                          QString reason) {
  v1::DecideOwnerProposalRequest request;
  *request.mutable_meta() = m_support->meta(std::nullopt, true);
  request.set_proposal_id(proposalId.toStdString());
  request.set_approve(approve);
  request.set_reason(reason.toStdString());
  return m_support->run<Proposal>(unaryCall<v1::DecideOwnerProposalRequest, Proposal>(
      [request] { return request; }, ORVEL_STUB_METHOD(DecideOwnerProposal)));
}
