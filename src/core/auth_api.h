#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include "core/session_state.h"

struct LoginRequest {
  QString operatorId;
  QString user;
  QString password;
  QString totp;
};

// The sign-in service: turns credentials into a session, renews it, ends it on the service.
// Every failure is an ApiException.
class AuthApi {
 public:
  virtual ~AuthApi() = default;
  virtual QCoro::Task<SessionState> login(LoginRequest request) = 0;
  virtual QCoro::Task<SessionState> refresh(SessionState state) = 0;
  virtual QCoro::Task<void> logout(SessionState state) = 0;
};
