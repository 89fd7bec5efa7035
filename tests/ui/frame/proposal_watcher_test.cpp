/*
 * Checks the watcher that polls for open proposals, keeps their count and raises a notice for new
 * ones while the window is inactive. A scripted backend supplies the answers and can hold or
 * refuse them, and a recording notifier collects the notices. The first answer after a sign-in
 * sets the baseline, and later answers are compared with what has been seen. Tests therefore let
 * the first answer arrive before adding the proposal they are about.
 */
#include <QSignalSpy>
#include <QTest>

#include "core/api_exception.h"
#include "core/session.h"
#include "support/recording_notifier.h"
#include "support/scripted_proposals.h"
#include "ui/frame/proposal_watcher.h"

namespace pb = varnet::activation::v1;
using namespace std::chrono_literals;

class ProposalWatcherTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Session> m_session;
  std::unique_ptr<ScriptedProposalsBackend> m_backend;
  RecordingNotifier m_notifier;
  bool m_active = false;

  ScriptedProposals& api() { return m_backend->activationApi; }

  // With the default of one hour the timer stays out of the way, so the only polls are the one
  // made at the start and those a test asks for. The window state is read through a callback, so
  // flipping m_active also affects a watcher that already exists.
  std::unique_ptr<ProposalWatcher> watch(std::chrono::milliseconds interval = 1h) {
    return std::make_unique<ProposalWatcher>(
        ProposalWatcher::Options{.session = m_session.get(),
                                 .api = &api(),
                                 .notifier = &m_notifier,
                                 .windowActive = [this] { return m_active; },
                                 .interval = interval});
  }
  // Asks now and waits for the answer to be applied.
  static void poll(ProposalWatcher& watcher) {
    // Connected before asking, because a signal sent during pollNow would otherwise be missed and
    // the wait would time out.
    QSignalSpy polled(&watcher, &ProposalWatcher::polled);
    watcher.pollNow();
    // An answer that is ready at once is applied before pollNow returns.
    if (polled.isEmpty()) QVERIFY(polled.wait(2000));
  }
  static pb::Proposal by(const QString& id, const QString& proposer) {
    return scripted::proposal(id, QStringLiteral("device.remove"), proposer);
  }

 private slots:
  void init() {
    m_session = std::make_unique<Session>();
    m_backend = std::make_unique<ScriptedProposalsBackend>();
    m_notifier.notices.clear();
    m_active = false;
    // The signed-in user is borel, so a proposal by borel counts as the user's own, while those by
    // anvik or cadmo come from others.
    m_session->signIn(signedInAs(QStringLiteral("approver"), QStringLiteral("borel")));
  }
  // The watcher was given raw pointers to both objects. Each test holds its watcher in a local
  // variable, so it is gone before this runs.
  void cleanup() {
    m_backend.reset();
    m_session.reset();
  }

  void notifiedOnlyWhenInactiveAndNew() {
    api().proposals = {by(QStringLiteral("prp_1"), QStringLiteral("anvik"))};
    auto watcher = watch();
    // The first answer is the baseline: counted, never announced.
    QTRY_COMPARE(watcher->count(), 1);
    QVERIFY(m_notifier.notices.empty());

    // New while the window is active: counted, and never announced later either.
    m_active = true;
    api().proposals.prepend(by(QStringLiteral("prp_2"), QStringLiteral("anvik")));
    poll(*watcher);
    QCOMPARE(watcher->count(), 2);
    m_active = false;
    // The window is inactive now, but prp_2 was already seen in the previous answer and is no
    // longer new.
    poll(*watcher);
    QVERIFY(m_notifier.notices.empty());

    // New while inactive: one notice per answer, however many arrived.
    api().proposals.prepend(by(QStringLiteral("prp_3"), QStringLiteral("anvik")));
    poll(*watcher);
    QCOMPARE(m_notifier.notices.size(), size_t(1));
    QCOMPARE(m_notifier.notices.back().title, QStringLiteral("New proposal to decide"));
    QCOMPARE(m_notifier.notices.back().message, QStringLiteral("anvik proposes: Summary of prp_3"));
    api().proposals.prepend(by(QStringLiteral("prp_4"), QStringLiteral("anvik")));
    api().proposals.prepend(by(QStringLiteral("prp_5"), QStringLiteral("cadmo")));
    poll(*watcher);
    QCOMPARE(m_notifier.notices.size(), size_t(2));
    QCOMPARE(m_notifier.notices.back().message,
             QStringLiteral("2 new proposals are waiting for your decision."));
    // All five count, prp_1 to prp_5, though only the last three were announced.
    QCOMPARE(watcher->count(), 5);

    // Nothing new: nothing said.
    poll(*watcher);
    QCOMPARE(m_notifier.notices.size(), size_t(2));

    // A decided one leaves the count; clicking a notice asks for the proposals.
    api().proposals[0].set_state(pb::PROPOSAL_STATE_APPROVED);
    poll(*watcher);
    QCOMPARE(watcher->count(), 4);
    QSignalSpy opened(watcher.get(), &ProposalWatcher::opened);
    // Calls the notice's callback by hand in place of a click; the watcher has to be alive for it.
    m_notifier.notices.back().onClicked();
    QCOMPARE(opened.count(), 1);
  }

  void neverForOwnProposals() {
    auto watcher = watch();
    // Waits for the baseline answer first. Were prp_mine part of it, the missing notice would
    // prove nothing about ownership.
    QTRY_COMPARE(api().listsAnswered, 1);
    api().proposals = {by(QStringLiteral("prp_mine"), QStringLiteral("borel"))};
    poll(*watcher);
    QCOMPARE(watcher->count(), 0);
    QVERIFY(m_notifier.notices.empty());
    // The request itself names only the state PROPOSED, so decided proposals are not asked for.
    QCOMPARE(api().listRequests.back(), QList<pb::ProposalState>{pb::PROPOSAL_STATE_PROPOSED});
  }

  void neverForAgents() {
    // Signs in over the approver from init. Lists are still requested and answered for an agent,
    // but nothing is counted or announced.
    m_session->signIn(signedInAs(QStringLiteral("agent"), QStringLiteral("anvik")));
    auto watcher = watch();
    QTRY_COMPARE(api().listsAnswered, 1);
    api().proposals = {by(QStringLiteral("prp_1"), QStringLiteral("cadmo"))};
    poll(*watcher);
    QCOMPARE(watcher->count(), 0);
    QVERIFY(m_notifier.notices.empty());
  }

  void answerArrivingAfterSignOutIsDropped() {
    api().proposals = {by(QStringLiteral("prp_1"), QStringLiteral("anvik"))};
    api().holdLists = true;
    auto watcher = watch(20ms);
    // Request 0 goes out while the watcher is being built. Once it is released, the 20 ms timer
    // sends request 1, which is held so that the sign-out falls in the middle of it.
    QCOMPARE(api().listRequests.size(), size_t(1));
    api().releaseList(0);
    QTRY_COMPARE(watcher->count(), 1);
    QTRY_COMPARE(api().listRequests.size(), size_t(2));
    // Signed out while a request runs: its answer must neither count nor announce.
    api().proposals.prepend(by(QStringLiteral("prp_2"), QStringLiteral("anvik")));
    m_session->signOut(QStringLiteral("gone"));
    // The count falls to zero at the sign-out itself, without waiting for the running request.
    QCOMPARE(watcher->count(), 0);
    QSignalSpy polled(watcher.get(), &ProposalWatcher::polled);
    api().releaseList(1);
    // The late answer still ends its poll with a signal, which gives the test a moment after which
    // to check that nothing changed.
    QVERIFY(polled.wait(2000));
    QCOMPARE(watcher->count(), 0);
    QVERIFY(m_notifier.notices.empty());
    // Nothing more is asked once signed out.
    QVERIFY(!watcher->isWatching());
    watcher->pollNow();
    QCOMPARE(api().listRequests.size(), size_t(2));

    // A new session starts with a new baseline.
    api().holdLists = false;
    m_session->signIn(signedInAs(QStringLiteral("approver"), QStringLiteral("borel")));
    // Both prp_1 and prp_2 belong to the new baseline, so they are counted without a notice.
    QTRY_COMPARE(watcher->count(), 2);
    QVERIFY(m_notifier.notices.empty());
  }

  void onePollAtATimeAndFailuresAreSilent() {
    api().proposals = {by(QStringLiteral("prp_1"), QStringLiteral("anvik"))};
    auto watcher = watch();
    QTRY_COMPARE(watcher->count(), 1);
    // Set only after the first answer, so request 0 goes through and holding begins with request
    // 1.
    api().holdLists = true;
    watcher->pollNow();
    watcher->pollNow();
    watcher->pollNow();
    // Three calls have added one request: the first is running, and the other two merge into a
    // single follow-up, sent once request 1 is answered.
    QCOMPARE(api().listRequests.size(), size_t(2));
    QVERIFY(watcher->isPolling());
    // Asked for while one runs: exactly one more follows it.
    api().refuseLists =
        std::make_exception_ptr(ApiException(ApiException::kUnavailable, QStringLiteral("down")));
    api().releaseList(1);
    QTRY_COMPARE(api().listRequests.size(), size_t(3));
    api().releaseList(2);
    QTRY_VERIFY(!watcher->isPolling());
    QCOMPARE(api().listRequests.size(), size_t(3));
    // Both later requests were refused, and the count keeps the value of the last good answer
    // instead of falling to zero.
    QCOMPARE(watcher->count(), 1);
    QVERIFY(m_notifier.notices.empty());
  }

  void theIntervalAsksAgain() {
    auto watcher = watch(20ms);
    QCOMPARE(watcher->interval(), 20ms);
    // The first request comes from the start, so reaching three takes at least two rounds of the
    // timer.
    QTRY_VERIFY(api().listRequests.size() >= 3);
    QCOMPARE(ProposalWatcher::kDefaultInterval, 30s);
  }
};

QTEST_MAIN(ProposalWatcherTest)
#include "proposal_watcher_test.moc"
