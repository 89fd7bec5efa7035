/*
 * Gives tests a backend whose assurance calls stay pending until the test settles them. A call to
 * an operation stores a HeldCall and returns a task waiting on it; the test picks that object from
 * calls and uses answer() or fail(), in whatever order it likes, to resume the task. The messages
 * travel as serialized bytes, so one plain class can serve many response types.
 */
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroSignal>
#include <QObject>

#include "api/assurance_api.h"
#include "api/backend.h"
#include "core/api_exception.h"
#include "support/scripted_backend.h"

// One assurance call a test answers when it chooses, in any order.
class HeldCall final : public QObject {
  Q_OBJECT

 public:
  QString method;
  QString text;  // the date, or the expected hash
  qint64 number = 0;

  // Serializes at once, so the message need not outlive this call. It has to be of the type the
  // pending operation returns, because result() parses the bytes as that type.
  void answer(const google::protobuf::Message& message) {
    m_bytes = message.SerializeAsString();
    settle();
  }
  void fail(const ApiException& error) {
    m_error = std::make_exception_ptr(error);
    settle();
  }

  // Waits only if the call is not settled yet; a signal emitted earlier would otherwise be waited
  // for in vain. A stored error is rethrown in the awaiting code and takes precedence over any
  // bytes.
  template <typename T>
  QCoro::Task<T> result() {
    if (!m_done) co_await qCoro(this, &HeldCall::settled);
    if (m_error) std::rethrow_exception(m_error);
    T out;
    out.ParseFromString(m_bytes);
    co_return out;
  }

 signals:
  void settled();

 private:
  // The bytes or the error must be stored before this runs, since the signal can resume the
  // waiting coroutine at once.
  void settle() {
    m_done = true;
    emit settled();
  }

  bool m_done = false;
  std::string m_bytes;
  std::exception_ptr m_error;
};

// Assurance operations that wait for the test's answer; every call is recorded in order.
class HeldAssurance final : public AssuranceApi {
 public:
  // Owned by pointer so that a HeldCall keeps its address when the vector grows; waiting
  // coroutines still refer to it. Entries must stay until their tasks are done.
  std::vector<std::unique_ptr<HeldCall>> calls;

  HeldCall* last() { return calls.empty() ? nullptr : calls.back().get(); }
  // Counts settled calls as well as pending ones, since entries are not removed on an answer.
  int count(const QString& method) const {
    int n = 0;
    for (const auto& call : calls) n += call->method == method;
    return n;
  }

  QCoro::Task<varnet::activation::v1::Digest> getDigest(QString date) override {
    return hold(QStringLiteral("getDigest"), date)->result<varnet::activation::v1::Digest>();
  }
  // The flag is not recorded, so a test cannot tell from the call which value was passed.
  QCoro::Task<varnet::activation::v1::Reconciliation> runReconciliation(bool) override {
    return hold(QStringLiteral("runReconciliation"))->result<varnet::activation::v1::Reconciliation>();
  }
  QCoro::Task<varnet::activation::v1::ListReconciliationsResponse> listReconciliations() override {
    return hold(QStringLiteral("listReconciliations"))
        ->result<varnet::activation::v1::ListReconciliationsResponse>();
  }
  QCoro::Task<varnet::activation::v1::ChainVerdict> verifyJournalChain(QString expectedHash,
                                                                       qint64 fromSeq) override {
    return hold(QStringLiteral("verifyJournalChain"), expectedHash, fromSeq)
        ->result<varnet::activation::v1::ChainVerdict>();
  }
  // The flag ends up in number, as 1 for true and 0 for false.
  QCoro::Task<varnet::activation::v1::ListCredentialsResponse> listCredentials(bool includeRevoked) override {
    return hold(QStringLiteral("listCredentials"), {}, includeRevoked)
        ->result<varnet::activation::v1::ListCredentialsResponse>();
  }
  QCoro::Task<varnet::activation::v1::Release> getRelease() override {
    return hold(QStringLiteral("getRelease"))->result<varnet::activation::v1::Release>();
  }
  QCoro::Task<varnet::activation::v1::GatewayView> readGateway() override {
    return hold(QStringLiteral("readGateway"))->result<varnet::activation::v1::GatewayView>();
  }
  QCoro::Task<Proposal> freeze(QString reason) override {
    return hold(QStringLiteral("freeze"), reason)->result<Proposal>();
  }
  QCoro::Task<Proposal> unfreeze(QString reason) override {
    return hold(QStringLiteral("unfreeze"), reason)->result<Proposal>();
  }
  QCoro::Task<Proposal> revokeApplicationCredentials(QString reason) override {
    return hold(QStringLiteral("revokeApplicationCredentials"), reason)->result<Proposal>();
  }
  // Does not go through hold(), so it adds nothing to calls. A QList is not a protobuf message and
  // could not be parsed back by result().
  QCoro::Task<QList<Proposal>> listOwnerProposals() override { return refused<QList<Proposal>>(); }
  // Records the proposal's id as text; the decision and the last argument are dropped.
  QCoro::Task<Proposal> decideOwnerProposal(QString id, bool, QString) override {
    return hold(QStringLiteral("decideOwnerProposal"), id)->result<Proposal>();
  }

 private:
  // Runs before the task is created, so the call is already in the list when the operation
  // returns.
  HeldCall* hold(const QString& method, const QString& text = {}, qint64 number = 0) {
    calls.push_back(std::make_unique<HeldCall>());
    HeldCall* call = calls.back().get();
    call->method = method;
    call->text = text;
    call->number = number;
    return call;
  }
};

// A live-looking backend whose assurance calls the test answers.
class HeldBackend final : public Backend {
 public:
  ScriptedSignIn signIn;
  UnscriptedActivation unscriptedActivation;
  HeldAssurance held;

  ActivationApi* activation() override { return &unscriptedActivation; }
  AssuranceApi* assurance() override { return &held; }
  AuthApi* auth() override { return &signIn; }
  bool isLive() const override { return true; }
};
