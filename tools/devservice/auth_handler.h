#pragma once

#include <google/protobuf/empty.pb.h>

#include "activation/v1/activation.grpc.pb.h"
#include "dev_dispatcher.h"

// AuthService/Logout: ends the caller's tokens. An unknown token is not an error: the session
// is over either way.
class AuthHandler final : public varnet::activation::v1::AuthService::CallbackService {
 public:
  explicit AuthHandler(const DevDispatcher* dispatcher) : m_dispatcher(dispatcher) {}

  grpc::ServerUnaryReactor* Logout(grpc::CallbackServerContext* context, const google::protobuf::Empty*,
                                   google::protobuf::Empty*) override;

  int logouts() const { return m_logouts; }

 private:
  const DevDispatcher* m_dispatcher;
  int m_logouts = 0;
};
