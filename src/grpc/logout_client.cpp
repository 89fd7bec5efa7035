/*
 * Ends a session with one raw gRPC call whose request and response stay as byte buffers. logout()
 * prepares the context with deadline and token, registers it with the call support, starts the
 * call on the shared completion queue and waits for its ending. A refusal is thrown as
 * ApiException; destroying the client cancels the call.
 */
#include "grpc/logout_client.h"

#include <QPointer>

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/byte_buffer.h>

#include "core/api_exception.h"
#include "grpc/call_support.h"
#include "grpc/completion.h"
#include "grpc/grpc_status.h"
#include "grpc/unary_exchange.h"

LogoutClient::LogoutClient(std::shared_ptr<grpc::Channel> channel, CallSupport* support, QObject* parent)
    : QObject(parent), m_channel(std::move(channel)), m_support(support), m_relay(UiRelay::create(this)) {}

LogoutClient::~LogoutClient() {
  if (m_context) m_context->TryCancel();
  m_relay->detach();
}

QCoro::Task<void> LogoutClient::logout(SessionState state) {
  struct Buffers {
    grpc::ByteBuffer request;
    grpc::ByteBuffer response;
  };
  // Shared, because gRPC may still use the buffers after this coroutine's frame is gone.
  auto buffers = std::make_shared<Buffers>();
  grpc::Slice empty("", 0);
  buffers->request = grpc::ByteBuffer(&empty, 1);

  m_context = std::make_shared<grpc::ClientContext>();
  m_context->set_deadline(std::chrono::system_clock::now() + kDeadline);
  m_context->AddMetadata("authorization", ("Bearer " + state.accessToken).toStdString());

  m_support->track(m_context);

  struct Ending {
    grpc::Status status;
    bool headersReceived = false;
  };
  Completion<Ending> done;
  grpc::GenericStub stub(m_channel);
  // The call uses its channel until it ends, also after this client is gone.
  UnaryExchange<grpc::ByteBuffer>::start(
      stub.PrepareUnaryCall(m_context.get(), kMethod, buffers->request, m_support->completionQueue()),
      &buffers->response,
      std::make_shared<std::pair<std::shared_ptr<Buffers>, std::shared_ptr<grpc::Channel>>>(buffers,
                                                                                            m_channel),
      m_relay, [done, context = m_context](const grpc::Status& status, bool headers) {
        done.complete(Ending{.status = status, .headersReceived = headers});
      });

  QPointer guard(this);
  const Ending ending = co_await done;
  // With the client gone m_context cannot be read, so the wait ends without an error.
  if (!guard) co_return;
  if (!ending.status.ok()) throw apiExceptionFromGrpc(ending.status, *m_context, ending.headersReceived);
}
