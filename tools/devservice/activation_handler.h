/*
 * Maps each unary RPC of the activation service to one call on the demo store. ORVEL_DEV_UNARY
 * writes the overrides: each hands DevDispatcher::unary a small lambda and returns the reactor at
 * once, while the update check, the token check and the store call follow on the main thread.
 * WatchDevices stands apart because it streams events through a write reactor, which the macro can
 * not produce. AssuranceHandler includes this header for the same macro.
 */
#pragma once

#include "activation/v1/activation.grpc.pb.h"
#include "dev_dispatcher.h"

// The activation service of the development service, served from the demo store.
class ActivationHandler final : public varnet::activation::v1::ActivationService::CallbackService {
 public:
  explicit ActivationHandler(const DevDispatcher* dispatcher) : m_dispatcher(dispatcher) {}

// The using class needs a member called m_dispatcher, and Request and Response are given without
// their namespace, which the macro adds. The lambda outlives this method's stack frame, so it
// copies the store pointer instead of referring to the local. SuspendDevice, for example, ends up
// assigning store->suspendDevice(actor, r) to a Device response; an ApiException thrown there
// becomes the call's status.
#define ORVEL_DEV_UNARY(Method, Request, Response, storeMethod)                                            \
  grpc::ServerUnaryReactor* Method(grpc::CallbackServerContext* context,                                   \
                                   const varnet::activation::v1::Request* request,                         \
                                   varnet::activation::v1::Response* response) override {                  \
    FakeStore* store = m_dispatcher->store();                                                              \
    return m_dispatcher->unary(context, request, response,                                                 \
                               [store](const FakeActor& actor, const varnet::activation::v1::Request& r) { \
                                 return store->storeMethod(actor, r);                                      \
                               });                                                                         \
  }

  ORVEL_DEV_UNARY(ListPackages, ListPackagesRequest, ListPackagesResponse, listPackages)
  ORVEL_DEV_UNARY(ListPendingPairings, ListPendingPairingsRequest, ListPendingPairingsResponse,
                  listPendingPairings)
  ORVEL_DEV_UNARY(ActivateDevice, ActivateDeviceRequest, ActivateDeviceResponse, activateDevice)
  ORVEL_DEV_UNARY(ListDevices, ListDevicesRequest, ListDevicesResponse, listDevices)
  ORVEL_DEV_UNARY(GetDevice, GetDeviceRequest, Device, getDevice)
  ORVEL_DEV_UNARY(SetPackage, SetPackageRequest, SetPackageResponse, setPackage)
  ORVEL_DEV_UNARY(SuspendDevice, SuspendDeviceRequest, Device, suspendDevice)
  ORVEL_DEV_UNARY(ResumeDevice, ResumeDeviceRequest, Device, resumeDevice)
  ORVEL_DEV_UNARY(ReplaceDevice, ReplaceDeviceRequest, ReplaceDeviceResponse, replaceDevice)
  ORVEL_DEV_UNARY(RevokeDevice, RevokeDeviceRequest, Device, revokeDevice)
  ORVEL_DEV_UNARY(RemoveDevice, RemoveDeviceRequest, Proposal, removeDevice)
  ORVEL_DEV_UNARY(ListProposals, ListProposalsRequest, ListProposalsResponse, listProposals)
  ORVEL_DEV_UNARY(DecideProposal, DecideProposalRequest, Proposal, decideProposal)
  ORVEL_DEV_UNARY(ListJournal, ListJournalRequest, ListJournalResponse, listJournal)

  grpc::ServerWriteReactor<varnet::activation::v1::DeviceEvent>* WatchDevices(
      grpc::CallbackServerContext* context,
      const varnet::activation::v1::WatchDevicesRequest* request) override;

 private:
  // Not owned. DevService declares the dispatcher before its handlers, so it is destroyed after
  // them.
  const DevDispatcher* m_dispatcher;
};
