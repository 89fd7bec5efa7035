/*
 * Gives screens under test a backend whose sign-in the test settles by hand and whose activation
 * and assurance operations refuse with one fixed error. A login records its request and suspends
 * on a signal; succeed() or fail() stores the outcome and emits that signal, and the resumed
 * coroutine returns the stored answer or throws the stored error. The login must therefore be
 * waiting before the test settles it, because an emission nobody awaits is not kept for a later
 * login. ScriptedBackend holds the services as members and hands out plain pointers to them, so it
 * has to outlive the code that uses them.
 */
#pragma once

#include <exception>
#include <optional>
#include <vector>

#include <QCoro/QCoroSignal>
#include <QObject>

#include "api/activation_api.h"
#include "api/assurance_api.h"
#include "api/backend.h"
#include "api/device_watch.h"
#include "core/api_exception.h"
#include "core/auth_api.h"

// A sign-in service whose answers the test gives, one attempt at a time.
class ScriptedSignIn final : public QObject, public AuthApi {
  Q_OBJECT

 public:
  // Appended before the login suspends, so a test can check the request while the attempt is still
  // pending.
  std::vector<LoginRequest> logins;
  int logoutCalls = 0;

  QCoro::Task<SessionState> login(LoginRequest request) override {
    logins.push_back(request);
    // Waits for the next emission, not for an outcome of its own: two logins pending together are
    // both settled by one succeed() or fail().
    co_await qCoro(this, &ScriptedSignIn::settled);
    // The error is looked at first because fail() leaves an older answer in place. After succeed()
    // and then fail(), both members are set and the failure must win.
    if (m_error) std::rethrow_exception(m_error);
    // Copies the answer and leaves it stored, so other logins woken by the same signal can read it
    // too.
    co_return SessionState(*m_answer);
  }
  // Hands back the same session, so tokens and expiry stay as they were; a refresh here does not
  // extend expiresAt.
  QCoro::Task<SessionState> refresh(SessionState state) override { co_return state; }
  QCoro::Task<void> logout(SessionState) override {
    ++logoutCalls;
    co_return;
  }

  void succeed(SessionState answer) {
    m_answer = std::move(answer);
    // An error left over from an earlier attempt would otherwise be thrown by login() in place of
    // this answer.
    m_error = nullptr;
    emit settled();
  }
  // The error is stored under its static type E, so pass the concrete exception: one passed
  // through a reference to its base would be caught as the base only.
  template <typename E>
  void fail(E error) {
    m_error = std::make_exception_ptr(std::move(error));
    emit settled();
  }

 signals:
  // Carries no data; the woken login reads the two members below, which is why they are written
  // before the signal is emitted.
  void settled();

 private:
  std::optional<SessionState> m_answer;
  // Null when there is no outcome yet or the last one was a success. It is not cleared when a
  // login throws it, only by succeed().
  std::exception_ptr m_error;
};

// The answer of every service operation a test did not script: UNIMPLEMENTED, so that a screen
// that calls one shows a refusal instead of hanging or crashing.
inline ApiException notScripted() {
  return ApiException(12, QStringLiteral("not scripted in this test"));
}

// A coroutine, so that the refusal arrives when the caller awaits it, as a real call's does.
template <typename T>
QCoro::Task<T> refused() {
  throw notScripted();
  // Control does not get here, but the co_return is what makes this a coroutine. Without it the
  // throw would leave the call itself instead of being kept in the task. It also requires T to be
  // default constructible.
  co_return T{};
}

// Left open for derivation, so a test can override the few operations it needs and keep the
// refusal for the others.
class UnscriptedActivation : public ActivationApi {
 public:
  QCoro::Task<QList<Package>> listPackages() override { return refused<QList<Package>>(); }
  QCoro::Task<varnet::activation::v1::ListPendingPairingsResponse> listPendingPairings() override {
    return refused<varnet::activation::v1::ListPendingPairingsResponse>();
  }
  QCoro::Task<varnet::activation::v1::ActivateDeviceResponse> activateDevice(ActivateDeviceArgs) override {
    return refused<varnet::activation::v1::ActivateDeviceResponse>();
  }
  QCoro::Task<varnet::activation::v1::ListDevicesResponse> listDevices(QString, QList<DeviceStatus>,
                                                                       QString) override {
    return refused<varnet::activation::v1::ListDevicesResponse>();
  }
  QCoro::Task<Device> getDevice(QString) override { return refused<Device>(); }
  QCoro::Task<varnet::activation::v1::SetPackageResponse> setPackage(SetPackageArgs) override {
    return refused<varnet::activation::v1::SetPackageResponse>();
  }
  QCoro::Task<Device> suspendDevice(DeviceWriteArgs) override { return refused<Device>(); }
  QCoro::Task<Device> resumeDevice(DeviceWriteArgs) override { return refused<Device>(); }
  QCoro::Task<varnet::activation::v1::ReplaceDeviceResponse> replaceDevice(ReplaceDeviceArgs) override {
    return refused<varnet::activation::v1::ReplaceDeviceResponse>();
  }
  QCoro::Task<Device> revokeDevice(RevokeDeviceArgs) override { return refused<Device>(); }
  QCoro::Task<Proposal> removeDevice(DeviceWriteArgs) override { return refused<Proposal>(); }
  QCoro::Task<varnet::activation::v1::ListJournalResponse> listJournal(QString, QString) override {
    return refused<varnet::activation::v1::ListJournalResponse>();
  }
  QCoro::Task<varnet::activation::v1::ListProposalsResponse> listProposals(QList<ProposalState>) override {
    return refused<varnet::activation::v1::ListProposalsResponse>();
  }
  QCoro::Task<Proposal> decideProposal(QString, bool, QString) override { return refused<Proposal>(); }
  // Returns an object and not a task, so refused() does not fit. The refusal is put on the watch
  // itself, and the caller receives and owns a watch that has already been failed.
  std::unique_ptr<DeviceWatch> watchDevices(qint64) override {
    auto watch = std::make_unique<DeviceWatch>();
    watch->fail(notScripted());
    return watch;
  }
};

class UnscriptedAssurance final : public AssuranceApi {
 public:
  QCoro::Task<varnet::activation::v1::Digest> getDigest(QString) override {
    return refused<varnet::activation::v1::Digest>();
  }
  QCoro::Task<varnet::activation::v1::Reconciliation> runReconciliation(bool) override {
    return refused<varnet::activation::v1::Reconciliation>();
  }
  QCoro::Task<varnet::activation::v1::ListReconciliationsResponse> listReconciliations() override {
    return refused<varnet::activation::v1::ListReconciliationsResponse>();
  }
  QCoro::Task<varnet::activation::v1::ChainVerdict> verifyJournalChain(QString, qint64) override {
    return refused<varnet::activation::v1::ChainVerdict>();
  }
  QCoro::Task<varnet::activation::v1::ListCredentialsResponse> listCredentials(bool) override {
    return refused<varnet::activation::v1::ListCredentialsResponse>();
  }
  QCoro::Task<varnet::activation::v1::Release> getRelease() override {
    return refused<varnet::activation::v1::Release>();
  }
  QCoro::Task<varnet::activation::v1::GatewayView> readGateway() override {
    return refused<varnet::activation::v1::GatewayView>();
  }
  QCoro::Task<Proposal> freeze(QString) override { return refused<Proposal>(); }
  QCoro::Task<Proposal> unfreeze(QString) override { return refused<Proposal>(); }
  QCoro::Task<Proposal> revokeApplicationCredentials(QString) override { return refused<Proposal>(); }
  QCoro::Task<QList<Proposal>> listOwnerProposals() override { return refused<QList<Proposal>>(); }
  QCoro::Task<Proposal> decideOwnerProposal(QString, bool, QString) override { return refused<Proposal>(); }
};

// A live-looking backend for screens that only sign in or show no service data.
class ScriptedBackend final : public Backend {
 public:
  ScriptedSignIn signIn;
  UnscriptedActivation unscriptedActivation;
  UnscriptedAssurance unscriptedAssurance;

  ActivationApi* activation() override { return &unscriptedActivation; }
  AssuranceApi* assurance() override { return &unscriptedAssurance; }
  AuthApi* auth() override { return &signIn; }
  bool isLive() const override { return true; }
};

// The expiry is taken from the clock at each call, 900 seconds (15 minutes) ahead in UTC, so two
// sessions made at different moments can differ in expiresAt even with equal arguments.
inline SessionState signedInAs(const QString& role, const QString& subject = QStringLiteral("anvik")) {
  return SessionState{.accessToken = QStringLiteral("token"),
                      .refreshToken = QStringLiteral("refresh"),
                      .expiresAt = QDateTime::currentDateTimeUtc().addSecs(900),
                      .operatorId = QStringLiteral("demo-b"),
                      .operatorName = QStringLiteral("Demo B"),
                      .subject = subject,
                      .role = role};
}
