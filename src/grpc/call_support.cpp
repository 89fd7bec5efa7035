#include "grpc/call_support.h"

#include <algorithm>

#include <QTimer>

#include "core/idempotency_keys.h"

namespace {

QCoro::Task<> fetchToken(Session* session, bool force, Completion<CallSupport::TokenOutcome> done) {
  CallSupport::TokenOutcome outcome;
  try {
    outcome.token = co_await session->accessToken(force);
  } catch (const ApiException& error) {
    outcome.failure = tokenSupplierFailure(error.toString());
  } catch (const std::exception& error) {
    outcome.failure = tokenSupplierFailure(QString::fromUtf8(error.what()));
  } catch (...) {
    // Whatever it was, the call must still end: escaping here would leave it waiting for good.
    outcome.failure = tokenSupplierFailure(QStringLiteral("an unknown failure"));
  }
  done.complete(std::move(outcome));
}

}  // namespace

CallSupport::CallSupport(Session* session, QObject* parent)
    : QObject(parent),
      m_session(session),
      m_relay(UiRelay::create(this)),
      m_completions(std::make_unique<CompletionThread>()),
      m_streams(std::make_shared<StreamQueue>(m_completions->queue())) {}

CallSupport::~CallSupport() {
  // First, so that a stream's read coming back meanwhile starts no other one.
  m_streams->close();
  for (const auto& weak : m_live) {
    if (const auto context = weak.lock()) context->TryCancel();
  }
  m_relay->detach();
  // The cancelled calls end at once; what they held goes to the UI thread to be released. A stream
  // whose reads wait for the UI thread ends there, when they would resume.
  m_completions.reset();
}

varnet::activation::v1::RequestMeta CallSupport::meta(std::optional<QString> idempotencyKey,
                                                      bool write) const {
  varnet::activation::v1::RequestMeta meta;
  if (m_session->state()) meta.set_operator_id(m_session->state()->operatorId.toStdString());
  if (write) {
    const QString key =
        idempotencyKey && !idempotencyKey->isEmpty() ? *idempotencyKey : IdempotencyKeys::newKey();
    meta.set_idempotency_key(key.toStdString());
  }
  return meta;
}

void CallSupport::track(const std::shared_ptr<grpc::ClientContext>& context) {
  // Finished calls leave expired entries behind; dropping them here keeps the list from growing
  // with every call.
  std::erase_if(m_live, [](const auto& weak) { return weak.expired(); });
  m_live.push_back(context);
}

QCoro::Task<CallSupport::Prepared> CallSupport::prepare(
    bool forceRefresh, std::optional<std::chrono::system_clock::time_point> deadline) {
  QPointer guard(this);
  Prepared prepared;
  if (m_refusal) {
    prepared.failure =
        grpc::Status(grpc::StatusCode::UNAVAILABLE, connectingFailure(*m_refusal).toStdString());
    co_return prepared;
  }

  Completion<TokenOutcome> token;
  fetchToken(m_session, forceRefresh, token);
  if (deadline && !token.isDone()) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::system_clock::now());
    // The refresh goes on for the other calls that share it; this one ends at its deadline.
    QTimer::singleShot(std::max(left, std::chrono::milliseconds(0)), this, [token] {
      token.complete({.token = std::nullopt,
                      .failure = grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "Deadline Exceeded")});
    });
  }
  TokenOutcome outcome = co_await token;
  if (!guard) {
    prepared.failure = grpc::Status::CANCELLED;
    co_return prepared;
  }
  if (outcome.failure) {
    prepared.failure = std::move(outcome.failure);
    co_return prepared;
  }

  co_return withToken(*outcome.token, deadline);
}

std::optional<CallSupport::Prepared> CallSupport::preparedAtOnce(
    bool forceRefresh, std::optional<std::chrono::system_clock::time_point> deadline) const {
  if (forceRefresh || m_refusal) return std::nullopt;
  const std::optional<QString> token = m_session->freshToken();
  if (!token) return std::nullopt;
  return withToken(*token, deadline);
}

CallSupport::Prepared CallSupport::withToken(const QString& token,
                                             std::optional<std::chrono::system_clock::time_point> deadline) {
  Prepared prepared;
  prepared.context = std::make_shared<grpc::ClientContext>();
  if (deadline) prepared.context->set_deadline(*deadline);
  prepared.context->AddMetadata("authorization", ("Bearer " + token).toStdString());
  return prepared;
}
