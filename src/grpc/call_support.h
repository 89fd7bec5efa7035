#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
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
#include "grpc/completion_thread.h"
#include "grpc/grpc_status.h"
#include "grpc/stream_queue.h"
#include "grpc/ui_relay.h"
#include "grpc/unary_exchange.h"

// What makes every call alike: a deadline on unary calls, the session's bearer token, one retry
// with a forced refresh after UNAUTHENTICATED, the request meta, and ApiException for every gRPC
// error. A unary attempt's deadline runs from the moment the attempt starts, so a token refresh
// it waits for counts against it. Calls start on the UI thread and their completions come back to
// it through one queued invocation each; unary calls, and the streams' operations, end on the
// object's own completion thread. Destroying the object cancels the calls still running, closes
// the streams' queue and waits for every operation on it to end; their completions are dropped.
class CallSupport final : public QObject {
 public:
  static constexpr std::chrono::milliseconds kUnaryDeadline = std::chrono::seconds(20);

  // Call options for one attempt: a context carrying the deadline and the token, or the status
  // the call ends with because the token could not be supplied.
  struct Prepared {
    std::shared_ptr<grpc::ClientContext> context;
    std::optional<grpc::Status> failure;
  };

  // The token for one attempt, or the status the attempt ends with instead.
  struct TokenOutcome {
    std::optional<QString> token;
    std::optional<grpc::Status> failure;
  };

  // One unary call prepared on a context and a completion queue, not yet started, and what must
  // live until it ends (the service client, and through it the channel).
  template <typename Response>
  struct Bound {
    typename UnaryExchange<Response>::Reader reader;
    std::shared_ptr<void> keep;
  };

  // Prepares one unary call on the given context and queue; the caller starts it. Builds the
  // request when it runs (reads) or uses one built before run() (writes, so the retry repeats the
  // same idempotency key).
  template <typename Response>
  using UnaryCall = std::function<Bound<Response>(grpc::ClientContext*, grpc::CompletionQueue*)>;

  explicit CallSupport(Session* session, QObject* parent = nullptr);
  ~CallSupport() override;

  Session* session() const { return m_session; }
  void setUnaryDeadline(std::chrono::milliseconds deadline) { m_unaryDeadline = deadline; }
  // Every later call ends at once, UNAVAILABLE with "Error connecting: " and the reason, reaching
  // no channel (there is none to trust).
  void refuseCalls(QString reason) { m_refusal = std::move(reason); }

  // The operator of the session (empty when signed out); for a write the given key, or a fresh
  // one when none or an empty one is given; for a read no key.
  varnet::activation::v1::RequestMeta meta(std::optional<QString> idempotencyKey = std::nullopt,
                                           bool write = false) const;

  // The deadline runs from now.
  QCoro::Task<Prepared> options(bool forceRefresh = false) {
    return prepare(forceRefresh, std::chrono::system_clock::now() + m_unaryDeadline);
  }
  // No deadline, never a forced refresh.
  QCoro::Task<Prepared> streamOptions() { return prepare(false, std::nullopt); }

  template <typename Response>
  QCoro::Task<Response> run(UnaryCall<Response> call);

  // Completions posted here reach the UI thread only while this object lives.
  const std::shared_ptr<UiRelay>& relay() const { return m_relay; }
  // The completion thread's queue, for a unary call that does not go through run() (the
  // sign-out); its context must be tracked, so that this object's destruction ends it.
  grpc::CompletionQueue* completionQueue() const { return m_completions->queue(); }
  // Cancelled when this object is destroyed.
  void track(const std::shared_ptr<grpc::ClientContext>& context);
  // The completion thread's queue for streams, closed when this object is destroyed.
  const std::shared_ptr<StreamQueue>& streams() const { return m_streams; }

 private:
  template <typename Response>
  struct Attempt {
    grpc::Status status;
    bool headersReceived = false;
    std::shared_ptr<grpc::ClientContext> context;
    Response response;
  };

  struct Ending {
    grpc::Status status;
    bool headersReceived = false;
  };

  // Waits for the token, but not past the deadline when there is one.
  QCoro::Task<Prepared> prepare(bool forceRefresh,
                                std::optional<std::chrono::system_clock::time_point> deadline);
  // What prepare() would give, when the session has a fresh token and calls are not refused:
  // then nothing waits, so no coroutine or time limit is needed. Empty otherwise.
  std::optional<Prepared> preparedAtOnce(bool forceRefresh,
                                         std::optional<std::chrono::system_clock::time_point> deadline) const;
  static Prepared withToken(const QString& token,
                            std::optional<std::chrono::system_clock::time_point> deadline);
  template <typename Response>
  QCoro::Task<Attempt<Response>> attempt(const UnaryCall<Response>& call, bool forceRefresh);
  template <typename Response>
  static ApiException failureOf(const Attempt<Response>& attempt);

  Session* m_session;
  std::chrono::milliseconds m_unaryDeadline = kUnaryDeadline;
  std::optional<QString> m_refusal;
  std::shared_ptr<UiRelay> m_relay;
  std::vector<std::weak_ptr<grpc::ClientContext>> m_live;
  std::unique_ptr<CompletionThread> m_completions;
  std::shared_ptr<StreamQueue> m_streams;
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
  // The attempt starts now, and its deadline with it.
  const auto deadline = std::chrono::system_clock::now() + m_unaryDeadline;
  std::optional<Prepared> ready = preparedAtOnce(forceRefresh, deadline);
  Prepared prepared;
  if (ready) {
    prepared = std::move(*ready);
  } else {
    auto pending = prepare(forceRefresh, deadline);
    prepared = co_await pending;
  }
  if (!guard || prepared.failure) {
    result.status = prepared.failure.value_or(grpc::Status::CANCELLED);
    co_return result;
  }

  result.context = prepared.context;
  track(prepared.context);
  auto response = std::make_shared<Response>();
  Completion<Ending> done;
  Bound<Response> bound = call(prepared.context.get(), m_completions->queue());
  UnaryExchange<Response>::start(
      std::move(bound.reader), response.get(), std::move(bound.keep), m_relay,
      [done, context = prepared.context, response](const grpc::Status& status, bool headers) {
        done.complete(Ending{.status = status, .headersReceived = headers});
      });
  const Ending ending = co_await done;
  result.status = ending.status;
  result.headersReceived = ending.headersReceived;
  result.response = std::move(*response);
  co_return result;
}

template <typename Response>
ApiException CallSupport::failureOf(const Attempt<Response>& attempt) {
  if (attempt.context) return apiExceptionFromGrpc(attempt.status, *attempt.context, attempt.headersReceived);
  return ApiException::fromGrpc(attempt.status.error_code(),
                                QString::fromStdString(attempt.status.error_message()));
}

// Adapts one method of a generated stub (its PrepareAsync form) to CallSupport::run: build makes
// the request for each attempt (a read builds it anew; a write returns the one it built before
// run()).
template <typename Request, typename Response, typename Invoke>
CallSupport::UnaryCall<Response> unaryCall(std::function<Request()> build, Invoke invoke) {
  return [build = std::move(build), invoke = std::move(invoke)](
             grpc::ClientContext* context, grpc::CompletionQueue* queue) -> CallSupport::Bound<Response> {
    const Request request = build();
    // invoke holds the service client, whose channel the call uses until it ends.
    return {.reader = invoke(context, request, queue), .keep = std::make_shared<Invoke>(invoke)};
  };
}
