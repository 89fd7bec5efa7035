#include "grpc/call_support.h"

#include <algorithm>

#include "core/idempotency_keys.h"

CallSupport::CallSupport(Session* session, QObject* parent)
    : QObject(parent), m_session(session), m_relay(UiRelay::create(this)) {}

CallSupport::~CallSupport() {
  for (const auto& weak : m_live) {
    if (const auto context = weak.lock()) context->TryCancel();
  }
  m_relay->detach();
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
  std::erase_if(m_live, [](const auto& weak) { return weak.expired(); });
  m_live.push_back(context);
}

QCoro::Task<CallSupport::Prepared> CallSupport::prepare(bool forceRefresh, bool unary) {
  QPointer guard(this);
  Session* session = m_session;
  Prepared prepared;
  std::optional<QString> failure;
  QString token;
  try {
    token = co_await session->accessToken(forceRefresh);
  } catch (const ApiException& error) {
    failure = error.toString();
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  }
  if (!guard) {
    prepared.failure = grpc::Status::CANCELLED;
    co_return prepared;
  }
  if (failure) {
    prepared.failure = tokenSupplierFailure(*failure);
    co_return prepared;
  }

  prepared.context = std::make_shared<grpc::ClientContext>();
  if (unary) prepared.context->set_deadline(std::chrono::system_clock::now() + m_unaryDeadline);
  prepared.context->AddMetadata("authorization", ("Bearer " + token).toStdString());
  co_return prepared;
}
