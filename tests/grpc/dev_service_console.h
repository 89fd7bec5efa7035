#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QTest>

#include "core/auth_api.h"
#include "core/build_config.h"
#include "core/session.h"
#include "dev_service_process.h"
#include "grpc/grpc_backend.h"
#include "settle.h"

// How a console reaches the development service of a test: both endpoints on loopback, under the
// TLS names the build's certificates carry, and no updater to feed.
inline GrpcBackend::Options devServiceBackendOptions(const DevServiceProcess& service) {
  GrpcBackend::Options options;
  options.activation = Endpoint{.host = QStringLiteral("127.0.0.1"),
                                .port = service.activationPort(),
                                .authority = QString::fromUtf8(buildconfig::kActivationTlsName)};
  options.assurance = Endpoint{.host = QStringLiteral("127.0.0.1"),
                               .port = service.assurancePort(),
                               .authority = QString::fromUtf8(buildconfig::kAssuranceTlsName)};
  options.updaterLookup = [] { return nullptr; };
  return options;
}

// The development service signs anyone in with any password and any six digits.
inline LoginRequest devServiceLogin(const QString& operatorId, const QString& user) {
  return LoginRequest{.operatorId = operatorId,
                      .user = user,
                      .password = QStringLiteral("any password"),
                      .totp = QStringLiteral("123456")};
}

// Signs the session in, trying again for up to 15 s: the service may still be opening its port,
// or reopening it after a restart.
inline void signInWhenReady(Session& session, AuthApi& auth, const QString& operatorId, const QString& user) {
  for (QDeadlineTimer limit(15'000); !session.isSignedIn() && !limit.hasExpired(); QTest::qWait(100)) {
    const auto answer = settle(auth.login(devServiceLogin(operatorId, user)));
    if (answer.value) session.signIn(*answer.value);
  }
}

// A session's sign-in client, counting the refreshes and sign-outs that pass through it.
class CountingAuth final : public AuthApi {
 public:
  explicit CountingAuth(AuthApi* inner) : m_inner(inner) {}
  int refreshes = 0;
  int logouts = 0;

  QCoro::Task<SessionState> login(LoginRequest request) override {
    return m_inner->login(std::move(request));
  }
  QCoro::Task<SessionState> refresh(SessionState state) override {
    ++refreshes;
    return m_inner->refresh(std::move(state));
  }
  QCoro::Task<void> logout(SessionState state) override {
    ++logouts;
    return m_inner->logout(std::move(state));
  }

 private:
  AuthApi* m_inner;
};
