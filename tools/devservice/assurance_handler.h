/*
 * Serves the assurance RPCs from the same store as the activation service, since DevService gives
 * both handlers one dispatcher. Most methods come from ORVEL_DEV_UNARY, defined in
 * activation_handler.h, and pass the store's result through unchanged. ReadGateway is declared by
 * hand because it may replace part of that result.
 */
#pragma once

#include "activation/v1/assurance.grpc.pb.h"
#include "activation_handler.h"
#include "dev_dispatcher.h"

// The assurance service of the development service, served from the demo store.
class AssuranceHandler final : public varnet::activation::v1::AssuranceService::CallbackService {
 public:
  // gatewayBodyBytes: the least length of the gateway's devices body (0: as the store answers).
  AssuranceHandler(const DevDispatcher* dispatcher, int gatewayBodyBytes)
      : m_dispatcher(dispatcher), m_gatewayBodyBytes(gatewayBodyBytes) {}

  // The third argument is the message the store method's result is assigned to, so it must match
  // what the store returns.
  ORVEL_DEV_UNARY(GetDigest, GetDigestRequest, Digest, getDigest)
  ORVEL_DEV_UNARY(ListReconciliations, ListReconciliationsRequest, ListReconciliationsResponse,
                  listReconciliations)
  ORVEL_DEV_UNARY(RunReconciliation, RunReconciliationRequest, Reconciliation, runReconciliation)
  ORVEL_DEV_UNARY(VerifyJournalChain, VerifyJournalChainRequest, ChainVerdict, verifyJournalChain)
  ORVEL_DEV_UNARY(ListCredentials, ListCredentialsRequest, ListCredentialsResponse, listCredentials)
  ORVEL_DEV_UNARY(GetRelease, GetReleaseRequest, Release, getRelease)
  ORVEL_DEV_UNARY(Freeze, FreezeRequest, Proposal, freeze)
  ORVEL_DEV_UNARY(Unfreeze, UnfreezeRequest, Proposal, unfreeze)
  ORVEL_DEV_UNARY(RevokeApplicationCredentials, RevokeApplicationCredentialsRequest, Proposal,
                  revokeApplicationCredentials)
  ORVEL_DEV_UNARY(DecideOwnerProposal, DecideOwnerProposalRequest, Proposal, decideOwnerProposal)
  ORVEL_DEV_UNARY(ListOwnerProposals, ListOwnerProposalsRequest, ListOwnerProposalsResponse,
                  listOwnerProposals)

  grpc::ServerUnaryReactor* ReadGateway(grpc::CallbackServerContext* context,
                                        const varnet::activation::v1::ReadGatewayRequest* request,
                                        varnet::activation::v1::GatewayView* response) override;

 private:
  const DevDispatcher* m_dispatcher;
  // Set in the constructor and not written again, so ReadGateway can read it on a gRPC thread
  // without a lock.
  int m_gatewayBodyBytes;
};
