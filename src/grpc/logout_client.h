#pragma once

#include <chrono>
#include <memory>

#include <QCoro/QCoroTask>
#include <QObject>

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>

#include "core/session_state.h"
#include "grpc/ui_relay.h"

class CallSupport;

// Ends a session on the service: one raw-bytes call of AuthService/Logout with an empty body,
// the ended state's own token (never refreshed) and a short deadline, ending on the call support's
// completion thread as the other unary calls do (so no pool of grpc++'s callback threads is
// started to poll the connection beside it), and cancelled when the call support goes. Made for
// one logout; destroying it cancels the call.
class LogoutClient final : public QObject {
 public:
  static constexpr const char* kMethod = "/varnet.activation.v1.AuthService/Logout";
  static constexpr std::chrono::milliseconds kDeadline = std::chrono::seconds(5);

  LogoutClient(std::shared_ptr<grpc::Channel> channel, CallSupport* support, QObject* parent = nullptr);
  ~LogoutClient() override;

  // Throws ApiException when the service refuses or can not be reached.
  QCoro::Task<void> logout(SessionState state);

 private:
  std::shared_ptr<grpc::Channel> m_channel;
  CallSupport* m_support;
  std::shared_ptr<UiRelay> m_relay;
  std::shared_ptr<grpc::ClientContext> m_context;
};
