#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include "activation/v1/activation.pb.h"
#include "activation/v1/assurance.pb.h"

// The operations of the assurance service, for the owner's console. Every operation resumes on
// the UI thread and fails by throwing ApiException; any other exception is a fault of the
// program and passes through untouched. No operation takes an idempotency key: each write draws
// a fresh one per call. The backend owns the object (see Backend).
class AssuranceApi {
 public:
  using Proposal = varnet::activation::v1::Proposal;

  virtual ~AssuranceApi() = default;

  // date is "YYYY-MM-DD" as typed; empty means today.
  virtual QCoro::Task<varnet::activation::v1::Digest> getDigest(QString date) = 0;
  virtual QCoro::Task<varnet::activation::v1::Reconciliation> runReconciliation(bool proposeRepair) = 0;
  // The first page of 50 runs.
  virtual QCoro::Task<varnet::activation::v1::ListReconciliationsResponse> listReconciliations() = 0;
  // An empty expectedHash asks for no comparison; a prefix of the hash is accepted.
  virtual QCoro::Task<varnet::activation::v1::ChainVerdict> verifyJournalChain(QString expectedHash,
                                                                               qint64 fromSeq) = 0;
  virtual QCoro::Task<varnet::activation::v1::ListCredentialsResponse> listCredentials(
      bool includeRevoked) = 0;
  virtual QCoro::Task<varnet::activation::v1::Release> getRelease() = 0;
  virtual QCoro::Task<varnet::activation::v1::GatewayView> readGateway() = 0;
  // The three stop actions never act at once: each answers with the proposal it opened.
  virtual QCoro::Task<Proposal> freeze(QString reason) = 0;
  virtual QCoro::Task<Proposal> unfreeze(QString reason) = 0;
  virtual QCoro::Task<Proposal> revokeApplicationCredentials(QString reason) = 0;
  // The owner proposals still waiting for a decision.
  virtual QCoro::Task<QList<Proposal>> listOwnerProposals() = 0;
  virtual QCoro::Task<Proposal> decideOwnerProposal(QString proposalId, bool approve, QString reason) = 0;
};
