#pragma once

#include <QList>
#include <QString>

#include "activation/v1/activation.pb.h"
#include "api/activation_api.h"

// The requests of the activation operations, built from their arguments the same way for every
// backend. Their meta is left empty: the backend fills it in (the caller and, for writes, the key).
namespace activation_requests {

inline constexpr int kDevicePageSize = 25;
inline constexpr int kJournalPageSize = 50;
inline constexpr int kProposalPageSize = 100;

varnet::activation::v1::ActivateDeviceRequest activateDevice(const ActivateDeviceArgs& args);
varnet::activation::v1::ListDevicesRequest listDevices(const QString& pageToken,
                                                       const QList<ActivationApi::DeviceStatus>& statusFilter,
                                                       const QString& accountId);
varnet::activation::v1::GetDeviceRequest getDevice(const QString& deviceId);
varnet::activation::v1::SetPackageRequest setPackage(const SetPackageArgs& args);
varnet::activation::v1::SuspendDeviceRequest suspendDevice(const DeviceWriteArgs& args);
varnet::activation::v1::ResumeDeviceRequest resumeDevice(const DeviceWriteArgs& args);
varnet::activation::v1::ReplaceDeviceRequest replaceDevice(const ReplaceDeviceArgs& args);
varnet::activation::v1::RevokeDeviceRequest revokeDevice(const RevokeDeviceArgs& args);
varnet::activation::v1::RemoveDeviceRequest removeDevice(const DeviceWriteArgs& args);
varnet::activation::v1::ListJournalRequest listJournal(const QString& subjectId, const QString& pageToken);
varnet::activation::v1::ListProposalsRequest listProposals(
    const QList<ActivationApi::ProposalState>& stateFilter);
varnet::activation::v1::DecideProposalRequest decideProposal(const QString& proposalId, bool approve,
                                                             const QString& reason);
varnet::activation::v1::WatchDevicesRequest watchDevices(qint64 fromSeq);

}  // namespace activation_requests
