/*
 * Checks the requests AssuranceApi sends and the server they go to. Each test builds its own
 * BackendFixture with a script, signs in as owner-1 with token t1, settles its calls and then
 * parses the recorded requests. The fixture has separate activation and assurance servers, which
 * makes a call sent to the wrong one visible. Most tests answer through serve; the retry test uses
 * expiringFirst, which refuses the first token and so forces a second attempt.
 */
#include <QTest>

#include "activation/v1/assurance.pb.h"
#include "api/assurance_api.h"
#include "backend_fixture.h"
#include "settle.h"

namespace v1 = varnet::activation::v1;

namespace {

const std::string kService = "/varnet.activation.v1.AssuranceService/";

GrpcTestServer::Reply serve(const GrpcTestServer::Call& call) {
  // Only this method needs content, because its test counts the proposals and reads the second id;
  // the others are checked by what they send.
  if (call.method == kService + "ListOwnerProposals") {
    v1::ListOwnerProposalsResponse answer;
    answer.add_proposals()->set_id("p-1");
    answer.add_proposals()->set_id("p-2");
    return GrpcTestServer::answer(answer);
  }
  GrpcTestServer::Reply reply;
  // The list must hold one entry, even an empty one, since a unary call that ends with OK and no
  // message fails on the client.
  reply.messages = {std::string()};
  return reply;
}

// Refuses the first call of each method as expired, then serves.
GrpcTestServer::Reply expiringFirst(const GrpcTestServer::Call& call) {
  // The choice rests on the token, not on a count: whatever still carries t1 is refused, and a
  // call with another token is served. A test using this script must therefore sign in with t1, or
  // no refusal happens.
  if (call.header("authorization") == "Bearer t1") {
    return GrpcTestServer::refuse(grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "expired"));
  }
  return serve(call);
}

}  // namespace

class GrpcAssuranceApiTest final : public QObject {
  Q_OBJECT

 private slots:
  void callsGoToTheAssuranceEndpoint();
  void listsAskForFixedFilters();
  void stopActionsDrawAFreshKeyEachCall();
  void chainVerificationIsAKeylessReadRebuiltOnRetry();
};

void GrpcAssuranceApiTest::callsGoToTheAssuranceEndpoint() {
  BackendFixture fixture(serve);
  fixture.session->signIn(signedInAs(QStringLiteral("owner-1"), QStringLiteral("t1")));
  QVERIFY(!settle(fixture.backend->assurance()->getRelease()).error);
  QVERIFY(!settle(fixture.backend->assurance()->getDigest(QStringLiteral("2026-12-15"))).error);
  QCOMPARE(fixture.assurance.calls(kService + "GetRelease").size(), std::size_t(1));
  // Checking that the activation server saw nothing rules out a call that went to both servers or
  // to the wrong one first.
  QVERIFY(fixture.activation.calls().empty());
  const auto digest =
      BackendFixture::request<v1::GetDigestRequest>(fixture.assurance.calls(kService + "GetDigest").at(0));
  QCOMPARE(digest.date(), std::string("2026-12-15"));
  // The operator in the meta comes from the session, as getDigest is given only the date.
  QCOMPARE(digest.meta().operator_id(), std::string("owner-1"));
}

// listReconciliations and listOwnerProposals are called without arguments, so the page size of 50
// and the single state PROPOSED must be filled in by the API. Only include_revoked follows from an
// argument.
void GrpcAssuranceApiTest::listsAskForFixedFilters() {
  BackendFixture fixture(serve);
  fixture.session->signIn(signedInAs(QStringLiteral("owner-1"), QStringLiteral("t1")));
  AssuranceApi* api = fixture.backend->assurance();
  QVERIFY(!settle(api->listReconciliations()).error);
  QVERIFY(!settle(api->listCredentials(true)).error);
  const auto owners = settle(api->listOwnerProposals());
  QVERIFY(!owners.error);
  // The value is the plain list of proposals, already taken out of the response message, in the
  // order the server added them.
  QCOMPARE(owners.value->size(), 2);
  QCOMPARE(owners.value->at(1).id(), std::string("p-2"));

  const auto runs = BackendFixture::request<v1::ListReconciliationsRequest>(
      fixture.assurance.calls(kService + "ListReconciliations").at(0));
  QCOMPARE(runs.page_size(), 50);
  QCOMPARE(runs.page_token(), std::string());
  const auto proposals = BackendFixture::request<v1::ListOwnerProposalsRequest>(
      fixture.assurance.calls(kService + "ListOwnerProposals").at(0));
  QCOMPARE(proposals.state_size(), 1);
  QCOMPARE(proposals.state(0), v1::PROPOSAL_STATE_PROPOSED);
  const auto credentials = BackendFixture::request<v1::ListCredentialsRequest>(
      fixture.assurance.calls(kService + "ListCredentials").at(0));
  QVERIFY(credentials.include_revoked());
}

// None of these methods accepts a key, so a caller cannot repeat an earlier write under its old
// key: two freezes with the same reason are two separate writes.
void GrpcAssuranceApiTest::stopActionsDrawAFreshKeyEachCall() {
  BackendFixture fixture(serve);
  fixture.session->signIn(signedInAs(QStringLiteral("owner-1"), QStringLiteral("t1")));
  AssuranceApi* api = fixture.backend->assurance();
  QVERIFY(!settle(api->freeze(QStringLiteral("incident"))).error);
  QVERIFY(!settle(api->freeze(QStringLiteral("incident"))).error);
  QVERIFY(!settle(api->runReconciliation(true)).error);
  QVERIFY(!settle(api->decideOwnerProposal(QStringLiteral("p-1"), false, QStringLiteral("no"))).error);

  const auto freezes = fixture.assurance.calls(kService + "Freeze");
  QCOMPARE(freezes.size(), std::size_t(2));
  const auto first = BackendFixture::request<v1::FreezeRequest>(freezes[0]);
  const auto second = BackendFixture::request<v1::FreezeRequest>(freezes[1]);
  QCOMPARE(first.reason(), std::string("incident"));
  QCOMPARE(first.meta().idempotency_key().size(), std::size_t(36));
  // The reason is the same both times, so keys made from the request's content would be equal here
  // and fail.
  QVERIFY(first.meta().idempotency_key() != second.meta().idempotency_key());
  const auto run = BackendFixture::request<v1::RunReconciliationRequest>(
      fixture.assurance.calls(kService + "RunReconciliation").at(0));
  QVERIFY(run.propose_repair());
  QCOMPARE(run.meta().idempotency_key().size(), std::size_t(36));
  const auto decide = BackendFixture::request<v1::DecideOwnerProposalRequest>(
      fixture.assurance.calls(kService + "DecideOwnerProposal").at(0));
  // False is also the value of an unset bool, so the proposal id checked next is what shows that
  // the request was really filled.
  QVERIFY(!decide.approve());
  QCOMPARE(decide.proposal_id(), std::string("p-1"));
}

// The first attempt goes out with Bearer t1 and is refused as UNAUTHENTICATED; the second carries
// a new token and is served. The caller sees one successful result, while the server has recorded
// two calls.
void GrpcAssuranceApiTest::chainVerificationIsAKeylessReadRebuiltOnRetry() {
  BackendFixture fixture(expiringFirst);
  fixture.session->signIn(signedInAs(QStringLiteral("owner-1"), QStringLiteral("t1")));
  QVERIFY(!settle(fixture.backend->assurance()->verifyJournalChain(QStringLiteral("ab12"), 17)).error);

  const auto calls = fixture.assurance.calls(kService + "VerifyJournalChain");
  QCOMPARE(calls.size(), std::size_t(2));
  // Both attempts must carry the full request. A retry that sent a used-up or empty message would
  // arrive with from_seq 0 and no hash instead of 17 and ab12.
  for (const auto& call : calls) {
    const auto request = BackendFixture::request<v1::VerifyJournalChainRequest>(call);
    QCOMPARE(request.meta().idempotency_key(), std::string());
    QCOMPARE(request.from_seq(), 17);
    QCOMPARE(request.expected_hash(), std::string("ab12"));
  }
  // The token has to be read again for the second attempt; reusing t1 would be refused once more.
  QCOMPARE(calls[1].header("authorization"), std::string("Bearer fresh-1"));
}

QTEST_GUILESS_MAIN(GrpcAssuranceApiTest)
#include "grpc_assurance_api_test.moc"
