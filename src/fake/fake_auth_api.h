#pragma once

#include "core/auth_api.h"

class FakeBackend;

// Sign-in against the demo store: refusals come back as the sign-in client reports a 401, an
// ApiException with code UNAUTHENTICATED and the service's error text.
class FakeAuthApi final : public AuthApi {
 public:
  explicit FakeAuthApi(FakeBackend& backend) : m_backend(backend) {}

  QCoro::Task<SessionState> login(LoginRequest request) override;
  QCoro::Task<SessionState> refresh(SessionState state) override;
  QCoro::Task<void> logout(SessionState state) override;

 private:
  FakeBackend& m_backend;
};
