#pragma once

#include <memory>

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include "activation/v1/activation.pb.h"

class DeviceWatch;

// Arguments of the device writes. An empty idempotencyKey makes the client draw a fresh one;
// a screen that may repeat a write passes the key it holds for that write.

struct ActivateDeviceArgs {
  QString pairingCode;
  QString basePackage;
  QStringList addons;
  QString label;
  QString accountRef;
  QString idempotencyKey;
};

struct SetPackageArgs {
  QString deviceId;
  qint64 expectedVersion = 0;
  QString basePackage;
  // Always replaces the add-ons wholesale: an empty list clears them.
  QStringList addons;
  QString reason;
  QString idempotencyKey;
};

// Suspend, resume and remove take the same four values.
struct DeviceWriteArgs {
  QString deviceId;
  qint64 expectedVersion = 0;
  QString reason;
  QString idempotencyKey;
};

struct ReplaceDeviceArgs {
  QString oldDeviceId;
  qint64 expectedVersion = 0;
  QString pairingCode;
  varnet::activation::v1::RevokeReason reason = varnet::activation::v1::REVOKE_REASON_UNSPECIFIED;
  QString reference;
  // Empty keeps the old device's label.
  QString label;
  QString idempotencyKey;
};

struct RevokeDeviceArgs {
  QString deviceId;
  qint64 expectedVersion = 0;
  varnet::activation::v1::RevokeReason reason = varnet::activation::v1::REVOKE_REASON_UNSPECIFIED;
  QString reference;
  QString idempotencyKey;
};

// The operations of the activation service as the screens use them. Every operation resumes on
// the UI thread and fails by throwing ApiException; any other exception is a fault of the
// program and passes through untouched. The backend owns the object (see Backend).
class ActivationApi {
 public:
  using Device = varnet::activation::v1::Device;
  using DeviceStatus = varnet::activation::v1::DeviceStatus;
  using Package = varnet::activation::v1::Package;
  using Proposal = varnet::activation::v1::Proposal;
  using ProposalState = varnet::activation::v1::ProposalState;

  virtual ~ActivationApi() = default;

  // The whole catalogue, sorted by ascending position.
  virtual QCoro::Task<QList<Package>> listPackages() = 0;
  virtual QCoro::Task<varnet::activation::v1::ListPendingPairingsResponse> listPendingPairings() = 0;
  // Answers with the new device, or with a proposal when an approver must decide.
  virtual QCoro::Task<varnet::activation::v1::ActivateDeviceResponse> activateDevice(
      ActivateDeviceArgs args) = 0;
  // One page of 25; an empty filter means every status, an empty account id every account.
  virtual QCoro::Task<varnet::activation::v1::ListDevicesResponse> listDevices(
      QString pageToken, QList<DeviceStatus> statusFilter, QString accountId = {}) = 0;
  virtual QCoro::Task<Device> getDevice(QString deviceId) = 0;
  virtual QCoro::Task<varnet::activation::v1::SetPackageResponse> setPackage(SetPackageArgs args) = 0;
  virtual QCoro::Task<Device> suspendDevice(DeviceWriteArgs args) = 0;
  virtual QCoro::Task<Device> resumeDevice(DeviceWriteArgs args) = 0;
  virtual QCoro::Task<varnet::activation::v1::ReplaceDeviceResponse> replaceDevice(
      ReplaceDeviceArgs args) = 0;
  virtual QCoro::Task<Device> revokeDevice(RevokeDeviceArgs args) = 0;
  // Removal always needs a second person, so the answer is the proposal.
  virtual QCoro::Task<Proposal> removeDevice(DeviceWriteArgs args) = 0;
  // One page of 50 rows about one subject; an empty token asks for the first page.
  virtual QCoro::Task<varnet::activation::v1::ListJournalResponse> listJournal(QString subjectId,
                                                                               QString pageToken = {}) = 0;
  // One page of 100; an empty filter means every state.
  virtual QCoro::Task<varnet::activation::v1::ListProposalsResponse> listProposals(
      QList<ProposalState> stateFilter) = 0;
  // Draws a fresh idempotency key on every call.
  virtual QCoro::Task<Proposal> decideProposal(QString proposalId, bool approve, QString reason) = 0;
  // Opens the device stream after the event numbered fromSeq (0 before the first). The caller
  // owns the watch; destroying it ends the stream. Never retried here: reconnecting and resuming
  // are the caller's choice.
  virtual std::unique_ptr<DeviceWatch> watchDevices(qint64 fromSeq) = 0;
};
