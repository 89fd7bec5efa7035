/*
 * Drives a Session through sign-in, token refresh and sign-out against a ScriptedAuth and a clock
 * that stands still. A token call begun with startCall runs until it ends or has to wait for a
 * refresh; the test then releases that refresh with succeed or fail and lets the event loop finish
 * the call. Between those two steps a test can sign out or sign in again, which is how answers
 * that arrive too late are staged. The tests at the end cover roles, the frozen flag and
 * navigation, and need no refresh.
 */
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include "core/api_exception.h"
#include "core/scripted_auth.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"

namespace {

// The session's clock returns this moment too, so the seconds left on a token do not shrink while
// a test runs.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);

// The refresh token is built from the access token, t1 giving r-t1, so a test can tell which state
// a refresh was sent with. A negative secondsLeft makes a token that has already expired.
SessionState stateWith(const QString& token, qint64 secondsLeft,
                       const QString& role = QStringLiteral("agent")) {
  return SessionState{.accessToken = token,
                      .refreshToken = QStringLiteral("r-") + token,
                      .expiresAt = kNow.addSecs(secondsLeft),
                      .operatorId = QStringLiteral("demo-b"),
                      .operatorName = QStringLiteral("Demo B"),
                      .subject = QStringLiteral("anvik"),
                      .role = role};
}

// Outcome of one accessToken call, captured without blocking so that many can be pending at once.
struct TokenCall {
  bool done = false;
  QString token;
  // Stays empty unless the call ended in an ApiException, so a test can tell that from a logic
  // error.
  std::optional<int> apiCode;
  QString apiMessage;
  bool logicError = false;
};

// The coroutine keeps its own share of the record, so the record lives as long as the call is
// pending. The session is only referenced and has to outlive the call. An exception of any other
// type would leave done false, and a test waiting for it would fail.
QCoro::Task<> requestToken(Session& session, std::shared_ptr<TokenCall> call, bool force = false) {
  try {
    call->token = co_await session.accessToken(force);
  } catch (const ApiException& error) {
    call->apiCode = error.code();
    call->apiMessage = error.message();
  } catch (const std::logic_error&) {
    call->logicError = true;
  }
  call->done = true;
}

// A QCoro task starts running at once and goes on after its Task object is dropped. When this
// returns, the call has therefore either finished or is suspended in a refresh, and tests may
// check refreshCalls without running the event loop first.
std::shared_ptr<TokenCall> startCall(Session& session, bool force = false) {
  auto call = std::make_shared<TokenCall>();
  requestToken(session, call, force);
  return call;
}

}  // namespace

class SessionTest final : public QObject {
  Q_OBJECT

 private:
  // The session gets the auth as a plain pointer; m_auth is what owns it.
  std::unique_ptr<Session> m_session;
  std::unique_ptr<ScriptedAuth> m_auth;

 private slots:
  // QTest runs this before each test function and each data row, so refresh numbers and logout
  // counts start again from 0.
  void init() {
    m_session = std::make_unique<Session>();
    m_auth = std::make_unique<ScriptedAuth>();
    m_session->setAuth(m_auth.get());
    m_session->setClock([] { return kNow; });
  }

  void expiryBoundary_data() {
    QTest::addColumn<qint64>("secondsLeft");
    QTest::addColumn<bool>("refreshes");
    QTest::newRow("31 s left") << qint64(31) << false;
    // The limit itself still counts as fresh: 30 s left starts no refresh, 29 s does.
    QTest::newRow("exactly 30 s left") << qint64(30) << false;
    QTest::newRow("29 s left") << qint64(29) << true;
    QTest::newRow("already expired") << qint64(-5) << true;
  }
  void expiryBoundary() {
    QFETCH(qint64, secondsLeft);
    QFETCH(bool, refreshes);
    m_session->signIn(stateWith(QStringLiteral("t1"), secondsLeft));
    // Calls take the token without waiting exactly when no refresh is due.
    QCOMPARE(m_session->freshToken(), refreshes ? std::nullopt : std::optional(QStringLiteral("t1")));
    auto call = startCall(*m_session);
    QCOMPARE(m_auth->refreshCalls, refreshes ? 1 : 0);
    // Nothing releases the refresh in this test, so a call that needed one must still be pending
    // here.
    QCOMPARE(call->done, !refreshes);
    if (!refreshes) QCOMPARE(call->token, QStringLiteral("t1"));
  }

  void tenConcurrentCallsShareOneRefresh() {
    m_session->signIn(stateWith(QStringLiteral("t1"), 10));
    // Created after the sign-in, so the spy does not count the change that made.
    QSignalSpy changed(m_session.get(), &Session::changed);
    std::vector<std::shared_ptr<TokenCall>> calls;
    for (int i = 0; i < 10; ++i) calls.push_back(startCall(*m_session));
    // The first call starts the refresh; the other nine find it in flight and wait for its result.
    QCOMPARE(m_auth->refreshCalls, 1);
    QVERIFY(m_session->refreshInFlight());

    // Without an id the latest refresh is settled: one was started, so refreshCalls - 1 gives
    // number 0.
    m_auth->succeed(stateWith(QStringLiteral("t2"), 900));
    for (const auto& call : calls) {
      QTRY_VERIFY(call->done);
      QCOMPARE(call->token, QStringLiteral("t2"));
    }
    QVERIFY(!m_session->refreshInFlight());
    QCOMPARE(m_session->state()->accessToken, QStringLiteral("t2"));
    QCOMPARE(changed.count(), 10);

    // The new token is fresh: the next call needs no refresh at all.
    auto next = startCall(*m_session);
    QVERIFY(next->done);
    QCOMPARE(m_auth->refreshCalls, 1);
  }

  // The answer replaces the whole state. Its operator id is empty, and the old demo-b must not be
  // carried over to fill the gap.
  void refreshedStateComesFromTheAnswerAlone() {
    m_session->signIn(stateWith(QStringLiteral("t1"), 10));
    auto call = startCall(*m_session);
    SessionState answer = stateWith(QStringLiteral("t2"), 900);
    answer.operatorId.clear();
    m_auth->succeed(answer);
    QTRY_VERIFY(call->done);
    QCOMPARE(m_session->state()->operatorId, QString());
    // The request itself went out with the old state, hence r-t1 and not r-t2.
    QCOMPARE(m_auth->refreshedFrom.front().refreshToken, QStringLiteral("r-t1"));
  }

  // With 900 s left no refresh is due; the force flag alone starts one.
  void forcedCallRefreshesAFreshToken() {
    m_session->signIn(stateWith(QStringLiteral("t1"), 900));
    auto call = startCall(*m_session, true);
    QCOMPARE(m_auth->refreshCalls, 1);
    m_auth->succeed(stateWith(QStringLiteral("t2"), 900));
    QTRY_VERIFY(call->done);
    QCOMPARE(call->token, QStringLiteral("t2"));
  }

  // With no auth there is nothing to refresh through, so even a forced call with 5 s left returns
  // the current token without waiting.
  void withoutAuthTheTokenIsUsedAsItIs() {
    m_session->setAuth(nullptr);
    m_session->signIn(stateWith(QStringLiteral("t1"), 5));
    auto call = startCall(*m_session, true);
    QVERIFY(call->done);
    QCOMPARE(call->token, QStringLiteral("t1"));
  }

  // Without a session the call ends at once with a logic_error. It must not look like a service
  // error, so apiCode stays empty.
  void signedOutCallIsAProgrammingError() {
    QVERIFY(!m_session->freshToken());
    auto call = startCall(*m_session);
    QVERIFY(call->done);
    QVERIFY(call->logicError);
    QVERIFY(!call->apiCode);
  }

  void signOutDuringRefreshDiscardsItsSuccess() {
    m_session->signIn(stateWith(QStringLiteral("t1"), 10));
    auto call = startCall(*m_session);
    m_session->signOut();
    // Signing out ends the session's interest in the refresh at once, although the auth has not
    // answered yet.
    QVERIFY(!m_session->refreshInFlight());
    m_auth->succeed(stateWith(QStringLiteral("t2"), 900));
    QTRY_VERIFY(call->done);
    // The waiting call must still end. It gets an error rather than t2, which belongs to a session
    // that is gone.
    QCOMPARE(call->apiCode, std::optional<int>(16));
    QCOMPARE(call->apiMessage, QStringLiteral("signed out"));
    QVERIFY(!m_session->isSignedIn());
  }

  void lateRefreshNeverTouchesTheNextSession() {
    m_session->signIn(stateWith(QStringLiteral("t1"), 10));
    auto oldCall = startCall(*m_session);
    m_session->signIn(stateWith(QStringLiteral("n1"), 10));
    auto newCall = startCall(*m_session);
    // Each sign-in starts its own refresh: number 0 belongs to t1, number 1 to n1. The ids passed
    // below matter, since fail without one would settle number 1.
    QCOMPARE(m_auth->refreshCalls, 2);

    // The older refresh is refused: it must neither sign the new session out nor clear its refresh.
    m_auth->fail(ApiException(16, QStringLiteral("refresh refused")), 0);
    QTRY_VERIFY(oldCall->done);
    QCOMPARE(oldCall->apiCode, std::optional<int>(16));
    // The old call gets the error of its own refresh, not the "signed out" it would get had that
    // refresh succeeded.
    QCOMPARE(oldCall->apiMessage, QStringLiteral("refresh refused"));
    QVERIFY(m_session->isSignedIn());
    QVERIFY(m_session->refreshInFlight());
    QVERIFY(!newCall->done);

    m_auth->succeed(stateWith(QStringLiteral("n2"), 900), 1);
    QTRY_VERIFY(newCall->done);
    QCOMPARE(newCall->token, QStringLiteral("n2"));
  }

  // n1 has 900 s left and starts no refresh, so the latest one is still number 0, the one for t1.
  // Its answer arrives after the new sign-in and must not overwrite n1.
  void oldRefreshSucceedingAfterNewSignInIsDiscarded() {
    m_session->signIn(stateWith(QStringLiteral("t1"), 10));
    auto oldCall = startCall(*m_session);
    m_session->signIn(stateWith(QStringLiteral("n1"), 900));
    m_auth->succeed(stateWith(QStringLiteral("t2"), 900));
    QTRY_VERIFY(oldCall->done);
    QCOMPARE(oldCall->apiCode, std::optional<int>(16));
    QCOMPARE(m_session->state()->accessToken, QStringLiteral("n1"));
  }

  void refusedRefreshForcesSignOutWithoutLogout() {
    m_session->signIn(stateWith(QStringLiteral("t1"), 10));
    auto first = startCall(*m_session);
    auto second = startCall(*m_session);
    m_auth->fail(ApiException(16, QStringLiteral("refresh token expired")));
    QTRY_VERIFY(first->done && second->done);
    for (const auto& call : {first, second}) {
      QCOMPARE(call->apiCode, std::optional<int>(16));
      QCOMPARE(call->apiMessage, QStringLiteral("refresh token expired"));
    }
    QVERIFY(!m_session->isSignedIn());
    QCOMPARE(m_session->message(),
             std::optional<QString>(QStringLiteral("Your session ended. Sign in again.")));
    // The sign-in and the forced sign-out bring this to 2; the second waiting call does not sign
    // out once more.
    QCOMPARE(m_session->generation(), 2);
    QCOMPARE(m_auth->logoutCalls, 0);
  }

  // Only a refusal ends the session. After code 14 the old token stays and the in-flight mark is
  // cleared; were it left set, the retry below would wait for a refresh that has already ended. As
  // t1 still has just 10 s left, the retry starts refresh number 1.
  void otherRefreshFailureKeepsTheSession() {
    m_session->signIn(stateWith(QStringLiteral("t1"), 10));
    auto call = startCall(*m_session);
    m_auth->fail(ApiException(14, QStringLiteral("unreachable")));
    QTRY_VERIFY(call->done);
    QCOMPARE(call->apiCode, std::optional<int>(14));
    QVERIFY(m_session->isSignedIn());
    QCOMPARE(m_session->state()->accessToken, QStringLiteral("t1"));
    QVERIFY(!m_session->refreshInFlight());

    auto retry = startCall(*m_session);
    QCOMPARE(m_auth->refreshCalls, 2);
    m_auth->succeed(stateWith(QStringLiteral("t2"), 900));
    QTRY_VERIFY(retry->done);
    QCOMPARE(retry->token, QStringLiteral("t2"));
  }

  void signOutSendsOneLogoutOnlyWhenTheUserAsks() {
    m_session->signIn(stateWith(QStringLiteral("t1"), 900));
    QSignalSpy changed(m_session.get(), &Session::changed);
    m_session->signOut();
    // Already signed out, so this sends no second logout and signals no change.
    m_session->signOut();
    QCOMPARE(m_auth->logoutCalls, 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_session->generation(), 2);
    QVERIFY(!m_session->message());

    m_session->signIn(stateWith(QStringLiteral("t2"), 900));
    // A sign-out that carries a message was not asked for by the user, so the logout count stays
    // at 1.
    m_session->signOut(QStringLiteral("Your session ended. Sign in again."));
    QCOMPARE(m_auth->logoutCalls, 1);
  }

  void signInClearsTheMessage() {
    m_session->signIn(stateWith(QStringLiteral("t1"), 900));
    m_session->signOut(QStringLiteral("gone"));
    QVERIFY(m_session->message());
    m_session->signIn(stateWith(QStringLiteral("t2"), 900));
    QVERIFY(!m_session->message());
  }

  // Roles are matched exactly, including case: approver may decide proposals, Approver may not.
  // The two rights are separate, as no role in the table has both.
  void roleQuestions_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("owner");
    QTest::addColumn<bool>("decides");
    QTest::newRow("approver") << "approver" << false << true;
    QTest::newRow("Approver") << "Approver" << false << false;
    QTest::newRow("auditor") << "auditor" << true << false;
    QTest::newRow("witness") << "witness" << true << false;
    QTest::newRow("Auditor") << "Auditor" << false << false;
    QTest::newRow("agent") << "agent" << false << false;
    QTest::newRow("empty") << "" << false << false;
  }
  void roleQuestions() {
    QFETCH(QString, role);
    QFETCH(bool, owner);
    QFETCH(bool, decides);
    m_session->signIn(stateWith(QStringLiteral("t1"), 900, role));
    QCOMPARE(m_session->isOwner(), owner);
    QCOMPARE(m_session->canDecideProposals(), decides);
    // Signed out, both answers are false whatever the role was.
    m_session->signOut();
    QVERIFY(!m_session->isOwner());
    QVERIFY(!m_session->canDecideProposals());
  }

  void frozenFlagNotifiesOnlyOnChange() {
    ServiceMode mode;
    QSignalSpy changed(&mode, &ServiceMode::changed);
    mode.setFrozen(true);
    // Setting the value it already has must not signal again.
    mode.setFrozen(true);
    QCOMPARE(changed.count(), 1);
    mode.setFrozen(false);
    QCOMPARE(changed.count(), 2);
  }

  void navigationReturnsToFirstDestinationOnSignOut() {
    ShellNavigation navigation(m_session.get());
    m_session->signIn(stateWith(QStringLiteral("t1"), 900));
    navigation.select(QStringLiteral("devices"));
    // Signing in over a running session keeps the selected page; it takes a sign-out to reset it.
    m_session->signIn(stateWith(QStringLiteral("t2"), 900));
    QCOMPARE(navigation.key(), QStringLiteral("devices"));
    m_session->signOut();
    // No key: the first destination the next session may see.
    QCOMPARE(navigation.key(), QString());
  }
};

// The tests need an event loop for the waiting calls but no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(SessionTest)
#include "session_test.moc"
