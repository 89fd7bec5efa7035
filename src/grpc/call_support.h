#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <grpcpp/client_context.h>
#include <grpcpp/support/status.h>

#include "activation/v1/activation.pb.h"
#include "core/api_exception.h"
#include "core/session.h"
#include "grpc/completion.h"
#include "grpc/grpc_status.h"
#include "grpc/ui_relay.h"

// What makes every call alike: a deadline on unary calls, the session's bearer token, one retry
// with a forced refresh after UNAUTHENTICATED, the request meta, and ApiException for every gRPC
// error. Calls start on the UI thread and their completions come back to it through one queued
// invocation each. Destroying the object cancels the calls still running; their completions are
// dropped.
class CallSupport final : public QObject {
 public:
  static constexpr std::chrono::milliseconds kUnaryDeadline = std::chrono::seconds(20);

  // Call options for one attempt: a context carrying the deadline and the token, or the status
  // the call ends with because the token could not be supplied.
  struct Prepared {
    std::shared_ptr<grpc::ClientContext> context;
    std::optional<grpc::Status> failure;
  };

  // Starts one unary call on the given context, writing the answer into the response; done runs
  // once on a gRPC thread. Builds the request when it runs (reads) or uses one built before run()
  // (writes, so the retry repeats the same idempotency key).
  template <typename Response>
  using UnaryCall = std::function<void(grpc::ClientContext*, Response*, std::function<void(grpc::Status)>)>;

  explicit CallSupport(Session* session, QObject* parent = nullptr);
  ~CallSupport() override;

  Session* session() const { return m_session; }
  void setUnaryDeadline(std::chrono::milliseconds deadline) { m_unaryDeadline = deadline; }

  // The operator of the session (empty when signed out); for a write the given key, or a fresh
  // one when none or an empty one is given; for a read no key.
  varnet::activation::v1::RequestMeta meta(std::optional<QString> idempotencyKey = std::nullopt,
                                           bool write = false) const;

  QCoro::Task<Prepared> options(bool forceRefresh = false) { return prepare(forceRefresh, true); }
  // No deadline, never a forced refresh.
  QCoro::Task<Prepared> streamOptions() { return prepare(false, false); }

  template <typename Response>
  QCoro::Task<Response> run(UnaryCall<Response> call);

  // Completions posted here reach the UI thread only while this object lives.
  const std::shared_ptr<UiRelay>& relay() const { return m_relay; }
  // Cancelled when this object is destroyed.
  void track(const std::shared_ptr<grpc::ClientContext>& context);

 private:
  template <typename Response>
  struct Attempt {
    grpc::Status status;
    std::shared_ptr<grpc::ClientContext> context;
    Response response;
  };

  QCoro::Task<Prepared> prepare(bool forceRefresh, bool unary);
  template <typename Response>
  QCoro::Task<Attempt<Response>> attempt(const UnaryCall<Response>& call, bool forceRefresh);
  template <typename Response>
  static ApiException failureOf(const Attempt<Response>& attempt);

  Session* m_session;
  std::chrono::milliseconds m_unaryDeadline = kUnaryDeadline;
  std::shared_ptr<UiRelay> m_relay;
  std::vector<std::weak_ptr<grpc::ClientContext>> m_live;
};

template <typename Response>
QCoro::Task<Response> CallSupport::run(UnaryCall<Response> call) {
  QPointer guard(this);
  Attempt<Response> first = co_await attempt<Response>(call, false);
  if (!guard) throw ApiException(ApiException::kCancelled, QStringLiteral("cancelled"));
  if (first.status.ok()) co_return std::move(first.response);
  if (first.status.error_code() != grpc::StatusCode::UNAUTHENTICATED || !m_session->isSignedIn()) {
    throw failureOf(first);
  }

  Attempt<Response> second = co_await attempt<Response>(call, true);
  if (!guard) throw ApiException(ApiException::kCancelled, QStringLiteral("cancelled"));
  if (second.status.ok()) co_return std::move(second.response);
  throw failureOf(second);
}

template <typename Response>
QCoro::Task<CallSupport::Attempt<Response>> CallSupport::attempt(const UnaryCall<Response>& call,
                                                                 bool forceRefresh) {
  QPointer guard(this);
  Attempt<Response> result;
  Prepared prepared = co_await prepare(forceRefresh, true);
  if (!guard || prepared.failure) {
    result.status = prepared.failure.value_or(grpc::Status::CANCELLED);
    co_return result;
  }

  result.context = prepared.context;
  track(prepared.context);
  auto response = std::make_shared<Response>();
  Completion<grpc::Status> done;
  call(prepared.context.get(), response.get(),
       [relay = m_relay, done, context = prepared.context, response](grpc::Status status) {
         relay->post([done, status, context, response] { done.complete(status); });
       });
  result.status = co_await done;
  result.response = std::move(*response);
  co_return result;
}

template <typename Response>
ApiException CallSupport::failureOf(const Attempt<Response>& attempt) {
  if (attempt.context) return apiExceptionFromGrpc(attempt.status, *attempt.context);
  return ApiException::fromGrpc(attempt.status.error_code(),
                                QString::fromStdString(attempt.status.error_message()));
}

// Adapts one method of a generated callback stub to CallSupport::run: build makes the request
// for each attempt (a read builds it anew; a write returns the one it built before run()), and
// the request lives until the call completes.
template <typename Request, typename Response, typename Invoke>
CallSupport::UnaryCall<Response> unaryCall(std::function<Request()> build, Invoke invoke) {
  return [build = std::move(build), invoke = std::move(invoke)](
             grpc::ClientContext* context, Response* response, std::function<void(grpc::Status)> done) {
    auto request = std::make_shared<Request>(build());
    invoke(context, request.get(), response,
           [request, done = std::move(done)](grpc::Status status) { done(std::move(status)); });
  };
}
