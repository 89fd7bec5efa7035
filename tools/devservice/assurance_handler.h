#pragma once

#include "activation/v1/assurance.grpc.pb.h"
#include "activation_handler.h"
#include "dev_dispatcher.h"

// The assurance service of the development service, served from the demo store.
class AssuranceHandler final : public varnet::activation::v1::AssuranceService::CallbackService {
 public:
  explicit AssuranceHandler(const DevDispatcher* dispatcher) : m_dispatcher(dispatcher) {}

  ORVEL_DEV_UNARY(GetDigest, GetDigestRequest, Digest, getDigest)
  ORVEL_DEV_UNARY(ListReconciliations, ListReconciliationsRequest, ListReconciliationsResponse,
                  listReconciliations)
  ORVEL_DEV_UNARY(RunReconciliation, RunReconciliationRequest, Reconciliation, runReconciliation)
  ORVEL_DEV_UNARY(VerifyJournalChain, VerifyJournalChainRequest, ChainVerdict, verifyJournalChain)
  ORVEL_DEV_UNARY(ListCredentials, ListCredentialsRequest, ListCredentialsResponse, listCredentials)
  ORVEL_DEV_UNARY(GetRelease, GetReleaseRequest, Release, getRelease)
  ORVEL_DEV_UNARY(ReadGateway, ReadGatewayRequest, GatewayView, readGateway)
  ORVEL_DEV_UNARY(Freeze, FreezeRequest, Proposal, freeze)
  ORVEL_DEV_UNARY(Unfreeze, UnfreezeRequest, Proposal, unfreeze)
  ORVEL_DEV_UNARY(RevokeApplicationCredentials, RevokeApplicationCredentialsRequest, Proposal,
                  revokeApplicationCredentials)
  ORVEL_DEV_UNARY(DecideOwnerProposal, DecideOwnerProposalRequest, Proposal, decideOwnerProposal)
  ORVEL_DEV_UNARY(ListOwnerProposals, ListOwnerProposalsRequest, ListOwnerProposalsResponse,
                  listOwnerProposals)

 private:
  const DevDispatcher* m_dispatcher;
};
