#pragma once

#include <functional>
#include <memory>

#include "activation/v1/activation.grpc.pb.h"
#include "api/activation_api.h"
#include "grpc/call_support.h"

// The activation operations over gRPC: each fills its request, adds the request meta and runs
// through CallSupport. Writes build their request once, before the call, so the automatic retry
// repeats the same idempotency key; reads build it anew for every attempt.
class GrpcActivationApi final : public ActivationApi {
 public:
  using Stub = varnet::activation::v1::ActivationService::Stub;

  // stubs gives the service client for a call that starts now (null when there is no channel).
  GrpcActivationApi(std::function<std::shared_ptr<Stub>()> stubs, CallSupport* support);

  QCoro::Task<QList<Package>> listPackages() override;
  QCoro::Task<varnet::activation::v1::ListPendingPairingsResponse> listPendingPairings() override;
  QCoro::Task<varnet::activation::v1::ActivateDeviceResponse> activateDevice(
      ActivateDeviceArgs args) override;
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
  std::unique_ptr<DeviceWatch> watchDevices(qint64 fromSeq) override;

 private:
  QCoro::Task<void> openWatch(QPointer<DeviceWatch> watch,
                              varnet::activation::v1::WatchDevicesRequest request);

  std::function<std::shared_ptr<Stub>()> m_stubs;
  CallSupport* m_support;
};
