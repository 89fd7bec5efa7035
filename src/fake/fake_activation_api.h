/*
 * Declares the demo's implementation of ActivationApi, which turns calls into store requests. It
 * holds no state beyond a reference to the backend that owns it, so the session, latency and store
 * are all reached through that reference.
 */
#pragma once

#include "api/activation_api.h"

class FakeBackend;

// The activation operations of the demo backend: each builds the request the live client would
// send and lets the backend carry it to the store, which answers as the owner of the session's
// token.
class FakeActivationApi final : public ActivationApi {
 public:
  // Must only store the reference: the backend creates this object in its own initializer list,
  // before its construction is complete.
  explicit FakeActivationApi(FakeBackend& backend) : m_backend(backend) {}

  QCoro::Task<QList<Package>> listPackages() override;
  QCoro::Task<varnet::activation::v1::ListPendingPairingsResponse> listPendingPairings() override;
  QCoro::Task<varnet::activation::v1::ActivateDeviceResponse> activateDevice(
      ActivateDeviceArgs args) override;
  // Default arguments follow the static type of the call, so calls through an ActivationApi
  // pointer use the defaults declared there, not these.
  QCoro::Task<varnet::activation::v1::ListDevicesResponse> listDevices(QString pageToken,
                                                                       QList<DeviceStatus> statusFilter,
                                                                       QString accountId = {}) override;
  QCoro::Task<Device> getDevice(QString deviceId) override;
  QCoro::Task<varnet::activation::v1::SetPackageResponse> setPackage(SetPackageArgs args) override;
  QCoro::Task<Device> suspendDevice(DeviceWriteArgs args) override;
  QCoro::Task<Device> resumeDevice(DeviceWriteArgs args) override;
  QCoro::Task<varnet::activation::v1::ReplaceDeviceResponse> replaceDevice(ReplaceDeviceArgs args) override;
  QCoro::Task<Device> revokeDevice(RevokeDeviceArgs args) override;
  QCoro::Task<Proposal> removeDevice(DeviceWriteArgs args) override;
  QCoro::Task<varnet::activation::v1::ListJournalResponse> listJournal(QString subjectId,
                                                                       QString pageToken = {}) override;
  QCoro::Task<varnet::activation::v1::ListProposalsResponse> listProposals(
      QList<ProposalState> stateFilter) override;
  QCoro::Task<Proposal> decideProposal(QString proposalId, bool approve, QString reason) override;
  // Returns the handle directly instead of a task; the caller owns it, and failures arrive through
  // it later.
  std::unique_ptr<DeviceWatch> watchDevices(qint64 fromSeq) override;

 private:
  // Not owned. The backend holds this object in a unique_ptr, so the reference stays valid for its
  // whole life.
  FakeBackend& m_backend;
};
