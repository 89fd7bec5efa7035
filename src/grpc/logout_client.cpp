#include "grpc/logout_client.h"

#include <QPointer>

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/byte_buffer.h>

#include "core/api_exception.h"
#include "grpc/completion.h"
#include "grpc/grpc_status.h"

LogoutClient::LogoutClient(std::shared_ptr<grpc::Channel> channel, QObject* parent)
    : QObject(parent), m_channel(std::move(channel)), m_relay(UiRelay::create(this)) {}

LogoutClient::~LogoutClient() {
  if (m_context) m_context->TryCancel();
  m_relay->detach();
}

QCoro::Task<void> LogoutClient::logout(SessionState state) {
  struct Buffers {
    grpc::ByteBuffer request;
    grpc::ByteBuffer response;
  };
  auto buffers = std::make_shared<Buffers>();
  grpc::Slice empty("", 0);
  buffers->request = grpc::ByteBuffer(&empty, 1);

  m_context = std::make_shared<grpc::ClientContext>();
  m_context->set_deadline(std::chrono::system_clock::now() + kDeadline);
  m_context->AddMetadata("authorization", ("Bearer " + state.accessToken).toStdString());

  Completion<grpc::Status> done;
  grpc::GenericStub stub(m_channel);
  stub.UnaryCall(m_context.get(), kMethod, grpc::StubOptions(), &buffers->request, &buffers->response,
                 [relay = m_relay, done, context = m_context, buffers](grpc::Status status) {
                   relay->post([done, status] { done.complete(status); });
                 });

  QPointer guard(this);
  const grpc::Status status = co_await done;
  if (!guard) co_return;
  if (!status.ok()) throw apiExceptionFromGrpc(status, *m_context);
}
