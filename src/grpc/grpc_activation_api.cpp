/*
 * Turns typed activation operations into gRPC calls that CallSupport runs. A unary operation pairs
 * a function that supplies the request with a lambda that starts the matching stub method, and
 * unaryCall joins the two for CallSupport::run. Reads supply a function that stamps new meta
 * whenever it is invoked, while writes stamp meta once and supply copies of that finished request.
 * The device stream takes another path: watchDevices returns its watch without waiting for the
 * stream, and openWatch waits for the call options, then hands the watch to DeviceWatchReader or
 * fails it.
 */
#include "grpc/grpc_activation_api.h"

#include <algorithm>

#include "api/activation_requests.h"
#include "grpc/device_watch_reader.h"

namespace v1 = varnet::activation::v1;

namespace requests = activation_requests;

// The support pointer is borrowed, not owned. Read builders copy it and call meta() through it
// later, so it has to outlive any builder that may still be invoked.
GrpcActivationApi::GrpcActivationApi(std::function<std::shared_ptr<Stub>()> stubs, CallSupport* support)
    : m_stubs(std::move(stubs)), m_support(support) {}

// A real coroutine, because the answer has to be unpacked and sorted here before the caller gets
// it.
QCoro::Task<QList<ActivationApi::Package>> GrpcActivationApi::listPackages() {
  // Captures the support pointer instead of this, so a later attempt can build its request without
  // touching the API object.
  std::function<v1::ListPackagesRequest()> build = [support = m_support] {
    v1::ListPackagesRequest request;
    *request.mutable_meta() = support->meta();
    return request;
  };
  // The capture evaluates m_stubs() once, while the call is put together. Later attempts therefore
  // use the same client, and the shared pointer held in the lambda keeps it alive until the call
  // lets go of it.
  auto call = unaryCall<v1::ListPackagesRequest, v1::ListPackagesResponse>(
      std::move(build), [stub = m_stubs()](auto* context, const auto& request, auto* queue) {
        return stub->PrepareAsyncListPackages(context, request, queue);
      });
  // Kept out of the co_await expression: GCC 12 destroys temporaries there twice.
  auto pending = m_support->run<v1::ListPackagesResponse>(std::move(call));
  const v1::ListPackagesResponse answer = co_await pending;
  QList<Package> packages(answer.packages().begin(), answer.packages().end());
  // The sort is stable so that packages with equal positions keep the order of the answer: A, B, C
  // at positions 2, 1, 2 come out as B, A, C.
  std::stable_sort(packages.begin(), packages.end(),
                   [](const Package& a, const Package& b) { return a.position() < b.position(); });
  co_return packages;
}

// Has no co_await, so it is a plain function that passes on the task from run(). Its locals are
// gone while the call may still be under way, which is why both lambdas hold what they need by
// value; a reference capture would dangle. The other operations that return run() directly follow
// the same rule.
QCoro::Task<v1::ListPendingPairingsResponse> GrpcActivationApi::listPendingPairings() {
  std::function<v1::ListPendingPairingsRequest()> build = [support = m_support] {
    v1::ListPendingPairingsRequest request;
    *request.mutable_meta() = support->meta();
    return request;
  };
  return m_support->run<v1::ListPendingPairingsResponse>(
      unaryCall<v1::ListPendingPairingsRequest, v1::ListPendingPairingsResponse>(
          build, [stub = m_stubs()](auto* context, const auto& request, auto* queue) {
            return stub->PrepareAsyncListPendingPairings(context, request, queue);
          }));
}

QCoro::Task<v1::ActivateDeviceResponse> GrpcActivationApi::activateDevice(ActivateDeviceArgs args) {
  // The request is finished outside the lambda, with the caller's idempotency key in its meta.
  // Moving the meta() call into the lambda would build the meta again for each attempt and undo
  // the guarantee that a retry repeats the first request.
  v1::ActivateDeviceRequest request = requests::activateDevice(args);
  *request.mutable_meta() = m_support->meta(args.idempotencyKey, true);
  return m_support->run<v1::ActivateDeviceResponse>(
      unaryCall<v1::ActivateDeviceRequest, v1::ActivateDeviceResponse>(
          [request] { return request; },
          [stub = m_stubs()](auto* context, const auto& request, auto* queue) {
            return stub->PrepareAsyncActivateDevice(context, request, queue);
          }));
}

QCoro::Task<v1::ListDevicesResponse> GrpcActivationApi::listDevices(QString pageToken,
                                                                    QList<DeviceStatus> statusFilter,
                                                                    QString accountId) {
  // Splits the request in two: the capture converts the page token, filter and account once, when
  // the operation is called, and only the meta is left for each attempt.
  std::function<v1::ListDevicesRequest()> build =
      [support = m_support, request = requests::listDevices(pageToken, statusFilter, accountId)]() {
        // The captured request is const inside this lambda, so the meta goes into a copy. The
        // original stays without it and serves the next attempt unchanged.
        v1::ListDevicesRequest withMeta = request;
        *withMeta.mutable_meta() = support->meta();
        return withMeta;
      };
  return m_support->run<v1::ListDevicesResponse>(unaryCall<v1::ListDevicesRequest, v1::ListDevicesResponse>(
      build, [stub = m_stubs()](auto* context, const auto& request, auto* queue) {
        return stub->PrepareAsyncListDevices(context, request, queue);
      }));
}

// The reply message is itself the Device, so the task from run() already has the type the
// interface promises and nothing needs unpacking.
QCoro::Task<ActivationApi::Device> GrpcActivationApi::getDevice(QString deviceId) {
  std::function<v1::GetDeviceRequest()> build = [support = m_support,
                                                 request = requests::getDevice(deviceId)]() {
    v1::GetDeviceRequest withMeta = request;
    *withMeta.mutable_meta() = support->meta();
    return withMeta;
  };
  return m_support->run<Device>(unaryCall<v1::GetDeviceRequest, Device>(
      build, [stub = m_stubs()](auto* context, const auto& request, auto* queue) {
        return stub->PrepareAsyncGetDevice(context, request, queue);
      }));
}

// The key comes from args, so it is the caller who decides whether a repeated setPackage counts as
// the same write or a new one.
QCoro::Task<v1::SetPackageResponse> GrpcActivationApi::setPackage(SetPackageArgs args) {
  v1::SetPackageRequest request = requests::setPackage(args);
  *request.mutable_meta() = m_support->meta(args.idempotencyKey, true);
  return m_support->run<v1::SetPackageResponse>(unaryCall<v1::SetPackageRequest, v1::SetPackageResponse>(
      [request] { return request; },
      [stub = m_stubs()](auto* context, const auto& request, auto* queue) {
        return stub->PrepareAsyncSetPackage(context, request, queue);
      }));
}

// The returned Device is the service's reply to this write; nothing is changed or cached locally,
// so the caller has to take the new state from it.
QCoro::Task<ActivationApi::Device> GrpcActivationApi::suspendDevice(DeviceWriteArgs args) {
  v1::SuspendDeviceRequest request = requests::suspendDevice(args);
  *request.mutable_meta() = m_support->meta(args.idempotencyKey, true);
  return m_support->run<Device>(unaryCall<v1::SuspendDeviceRequest, Device>(
      [request] { return request; },
      [stub = m_stubs()](auto* context, const auto& request, auto* queue) {
        return stub->PrepareAsyncSuspendDevice(context, request, queue);
      }));
}

QCoro::Task<ActivationApi::Device> GrpcActivationApi::resumeDevice(DeviceWriteArgs args) {
  v1::ResumeDeviceRequest request = requests::resumeDevice(args);
  *request.mutable_meta() = m_support->meta(args.idempotencyKey, true);
  return m_support->run<Device>(unaryCall<v1::ResumeDeviceRequest, Device>(
      [request] { return request; },
      [stub = m_stubs()](auto* context, const auto& request, auto* queue) {
        return stub->PrepareAsyncResumeDevice(context, request, queue);
      }));
}

// Returns the whole response message instead of a single Device, so the caller picks out the parts
// it needs.
QCoro::Task<v1::ReplaceDeviceResponse> GrpcActivationApi::replaceDevice(ReplaceDeviceArgs args) {
  v1::ReplaceDeviceRequest request = requests::replaceDevice(args);
  *request.mutable_meta() = m_support->meta(args.idempotencyKey, true);
  return m_support->run<v1::ReplaceDeviceResponse>(
      unaryCall<v1::ReplaceDeviceRequest, v1::ReplaceDeviceResponse>(
          [request] { return request; },
          [stub = m_stubs()](auto* context, const auto& request, auto* queue) {
            return stub->PrepareAsyncReplaceDevice(context, request, queue);
          }));
}

QCoro::Task<ActivationApi::Device> GrpcActivationApi::revokeDevice(RevokeDeviceArgs args) {
  v1::RevokeDeviceRequest request = requests::revokeDevice(args);
  *request.mutable_meta() = m_support->meta(args.idempotencyKey, true);
  return m_support->run<Device>(unaryCall<v1::RevokeDeviceRequest, Device>(
      [request] { return request; },
      [stub = m_stubs()](auto* context, const auto& request, auto* queue) {
        return stub->PrepareAsyncRevokeDevice(context, request, queue);
      }));
}

// Takes the same arguments as suspendDevice and resumeDevice but answers with a Proposal. A
// successful return therefore gives the caller a proposal to follow, not an updated device.
QCoro::Task<ActivationApi::Proposal> GrpcActivationApi::removeDevice(DeviceWriteArgs args) {
  v1::RemoveDeviceRequest request = requests::removeDevice(args);
  *request.mutable_meta() = m_support->meta(args.idempotencyKey, true);
  return m_support->run<Proposal>(unaryCall<v1::RemoveDeviceRequest, Proposal>(
      [request] { return request; },
      [stub = m_stubs()](auto* context, const auto& request, auto* queue) {
        return stub->PrepareAsyncRemoveDevice(context, request, queue);
      }));
}

// One call sends one page token and returns one response; there is no loop over pages here, so
// going on to later pages is up to the caller.
QCoro::Task<v1::ListJournalResponse> GrpcActivationApi::listJournal(QString subjectId, QString pageToken) {
  std::function<v1::ListJournalRequest()> build = [support = m_support,
                                                   request = requests::listJournal(subjectId, pageToken)]() {
    v1::ListJournalRequest withMeta = request;
    *withMeta.mutable_meta() = support->meta();
    return withMeta;
  };
  return m_support->run<v1::ListJournalResponse>(unaryCall<v1::ListJournalRequest, v1::ListJournalResponse>(
      build, [stub = m_stubs()](auto* context, const auto& request, auto* queue) {
        return stub->PrepareAsyncListJournal(context, request, queue);
      }));
}

// The state filter is converted once, in the capture below, so later changes to the caller's list
// cannot alter a retry.
QCoro::Task<v1::ListProposalsResponse> GrpcActivationApi::listProposals(QList<ProposalState> stateFilter) {
  std::function<v1::ListProposalsRequest()> build = [support = m_support,
                                                     request = requests::listProposals(stateFilter)]() {
    v1::ListProposalsRequest withMeta = request;
    *withMeta.mutable_meta() = support->meta();
    return withMeta;
  };
  return m_support->run<v1::ListProposalsResponse>(
      unaryCall<v1::ListProposalsRequest, v1::ListProposalsResponse>(
          build, [stub = m_stubs()](auto* context, const auto& request, auto* queue) {
            return stub->PrepareAsyncListProposals(context, request, queue);
          }));
}

QCoro::Task<ActivationApi::Proposal> GrpcActivationApi::decideProposal(QString proposalId, bool approve,
                                                                       QString reason) {
  // The interface takes no idempotency key for a decision, so meta() gets nullopt. Retries inside
  // this call share the meta made here, but calling decideProposal again builds a separate one.
  v1::DecideProposalRequest request = requests::decideProposal(proposalId, approve, reason);
  *request.mutable_meta() = m_support->meta(std::nullopt, true);
  return m_support->run<Proposal>(unaryCall<v1::DecideProposalRequest, Proposal>(
      [request] { return request; },
      [stub = m_stubs()](auto* context, const auto& request, auto* queue) {
        return stub->PrepareAsyncDecideProposal(context, request, queue);
      }));
}

// Failures are not thrown to the caller from the opening step; they arrive through the watch. The
// caller owns the watch and may destroy it at any moment, even before the stream is open.
std::unique_ptr<DeviceWatch> GrpcActivationApi::watchDevices(qint64 fromSeq) {
  auto watch = std::make_unique<DeviceWatch>();
  v1::WatchDevicesRequest request = requests::watchDevices(fromSeq);
  *request.mutable_meta() = m_support->meta();
  // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on without
  // its Task. It gets a QPointer because ownership stays with the unique_ptr returned below.
  openWatch(QPointer<DeviceWatch>(watch.get()), std::move(request));
  return watch;
}

// Parameters are taken by value so that they live in the coroutine frame across the wait.
QCoro::Task<void> GrpcActivationApi::openWatch(QPointer<DeviceWatch> watch, v1::WatchDevicesRequest request) {
  QPointer<CallSupport> support(m_support);
  // Taken before the wait, like the guarded support pointer, so that nothing after the co_await
  // needs this object, which may be gone by then.
  std::shared_ptr<Stub> stub = m_stubs();
  const CallSupport::Prepared prepared = co_await m_support->streamOptions();
  // During the wait the watch may have been destroyed or cancelled, or the call support may have
  // gone. In each case there is nobody to report to or nothing to open the stream on, so it ends
  // silently.
  if (!watch || !watch->isActive() || !support) co_return;
  // No stream exists yet at this point, so the failure is given to the watch directly, with its
  // gRPC code and message, instead of through the reader's relay.
  if (prepared.failure) {
    watch->fail(ApiException::fromGrpc(prepared.failure->error_code(),
                                       QString::fromStdString(prepared.failure->error_message())));
    co_return;
  }
  // Cancelled, and its end waited for, when the call support goes.
  support->track(prepared.context);
  // Passing the request by reference is enough, since it lives in this frame until open() returns.
  // The stub is moved in because the reader has to hold it until the stream ends.
  DeviceWatchReader::open(std::move(stub), prepared.context, request, support->streams(), watch.data());
}
