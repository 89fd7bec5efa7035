/*
 * Runs the owner's console against a backend that records calls and leaves them unanswered until
 * the test answers them, so a test decides whether a reply lands before or after a tab is
 * switched, hidden or destroyed. The session, service mode and navigation belong to the test
 * object and carry over from one test to the next, so a test signs in with the role it needs
 * before it makes the screen. Tabs are then switched through the segments control or the keyboard,
 * and the results are read from the screen's tabs, the call record and the frozen flag.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "ui/controls/segments.h"
#include "ui/controls/tone_chip.h"
#include "ui/screens/held_assurance.h"
#include "ui/screens/owner/chain/chain_tab.h"
#include "ui/screens/owner/digest/digest_tab.h"
#include "ui/screens/owner/owner_console_screen.h"

namespace pb = varnet::activation::v1;

class OwnerConsoleScreenTest final : public QObject {
  Q_OBJECT

 private:
  // The declaration order matters: m_navigation is built from the address of m_session, so the
  // session has to be constructed first and destroyed last.
  Session m_session;
  ServiceMode m_mode;
  ShellNavigation m_navigation{&m_session};

  // The context holds plain pointers, so the backend passed in has to outlive the screen. The
  // tests keep to this by declaring the backend before the screen.
  AppContext contextFor(Backend* backend) {
    return AppContext{
        .session = &m_session, .serviceMode = &m_mode, .backend = backend, .navigation = &m_navigation};
  }

  // The request id is derived from the date, so digestOf("2026-12-16") carries "req-2026-12-16"
  // and two digests of different dates differ in both.
  static pb::Digest digestOf(const char* date) {
    pb::Digest digest;
    digest.set_date(date);
    digest.mutable_meta()->set_request_id(std::string("req-") + date);
    return digest;
  }

  // A missing chip yields an empty string, so the caller's comparison fails with a readable
  // message instead of dereferencing null.
  static QString chipText(QWidget* root, const char* key) {
    auto* chip = root->findChild<ToneChip*>(QLatin1String(key));
    return chip ? chip->label() : QString();
  }

 private slots:
  // Qt Test calls this before each test function. A test that answers with a frozen digest leaves
  // m_mode frozen, and without the reset a later check that the mode is not frozen would depend on
  // the order of the tests.
  void init() { m_mode.setFrozen(false); }

  void anApproverSeesOnlyTheSentenceAndNothingIsCalled() {
    HeldBackend backend;
    m_session.signIn(signedInAs(QStringLiteral("approver")));
    OwnerConsoleScreen screen(contextFor(&backend));
    screen.resize(800, 600);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    auto* denied = screen.findChild<QLabel*>(QStringLiteral("owner-denied"));
    QVERIFY(denied && denied->isVisible());
    QCOMPARE(denied->text(), QStringLiteral("The owner's console is for the auditor and witness roles."));
    QVERIFY(!screen.findChild<Segments*>(QStringLiteral("owner-tabs")));
    // A refused role costs no call at all: the digest is not asked for behind the sentence.
    QVERIFY(backend.held.calls.empty());
  }

  void openingCallsOnceAndTabsAreMadeOnFirstChoiceAndKept() {
    HeldBackend backend;
    m_session.signIn(signedInAs(QStringLiteral("auditor")));
    OwnerConsoleScreen screen(contextFor(&backend));
    screen.resize(900, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QCOMPARE(int(backend.held.calls.size()), 1);
    QCOMPARE(backend.held.last()->method, QStringLiteral("getDigest"));
    QVERIFY(screen.tab(0));
    // tab(i) is null until the tab is first chosen, so opening the console builds the first tab
    // and no other.
    for (int i = 1; i < OwnerConsoleScreen::kTabCount; ++i) QVERIFY(!screen.tab(i));
    backend.held.last()->answer(digestOf("2026-12-16"));
    // QTRY_VERIFY keeps the event loop running while it polls, so the view need not exist the
    // moment the answer is given.
    QTRY_VERIFY(screen.tab(0)->findChild<QWidget*>(QStringLiteral("digest-view")));
    // The address is kept for later: finding the same pointer after switching away and back proves
    // the view was kept, not rebuilt.
    QWidget* view = screen.tab(0)->findChild<QWidget*>(QStringLiteral("digest-view"));

    auto* tabs = screen.findChild<Segments*>(QStringLiteral("owner-tabs"));
    tabs->choose(2);
    QCOMPARE(screen.index(), 2);
    QVERIFY(qobject_cast<ChainTab*>(screen.tab(2)));
    QVERIFY(screen.tab(2)->isVisible());
    QVERIFY(!screen.tab(0)->isVisible());
    // The chain waits for the owner.
    QCOMPARE(int(backend.held.calls.size()), 1);

    QWidget* chain = screen.tab(2);
    tabs->choose(0);
    // Coming back to the digest asks for nothing. The count is still the one call made on opening.
    QCOMPARE(int(backend.held.calls.size()), 1);
    QCOMPARE(screen.tab(0)->findChild<QWidget*>(QStringLiteral("digest-view")), view);
    tabs->choose(2);
    QCOMPARE(screen.tab(2), chain);
  }

  // The screen is never shown here, so choosing a tab has to work without a visible window. Calls
  // are counted by method because the digest's call is in the same record.
  void releaseTabMakesTheFirstGetRelease() {
    HeldBackend backend;
    m_session.signIn(signedInAs(QStringLiteral("witness")));
    OwnerConsoleScreen screen(contextFor(&backend));
    screen.findChild<Segments*>(QStringLiteral("owner-tabs"))->choose(4);
    QTRY_COMPARE(backend.held.count(QStringLiteral("getRelease")), 1);
    screen.findChild<Segments*>(QStringLiteral("owner-tabs"))->choose(0);
    QCOMPARE(backend.held.count(QStringLiteral("getRelease")), 1);
    QCOMPARE(backend.held.count(QStringLiteral("getDigest")), 1);
  }

  void ctrlPageDownAndUpSwitchTabs() {
    HeldBackend backend;
    m_session.signIn(signedInAs(QStringLiteral("auditor")));
    OwnerConsoleScreen screen(contextFor(&backend));
    screen.resize(900, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    auto* date = screen.findChild<QLineEdit*>(QStringLiteral("digest-date"));
    // The keys go to a line edit inside the tab, so the test covers the shortcut reaching the
    // console while a text field has the focus.
    date->setFocus();
    QTRY_VERIFY(date->hasFocus());
    QTest::keyClick(date, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(screen.index(), 1);
    QCOMPARE(screen.findChild<Segments*>(QStringLiteral("owner-tabs"))->selected().toInt(), 1);
    // Switching tabs can move the focus or leave none, so the key goes to whichever widget has it
    // now, or to the screen itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &screen, Qt::Key_PageUp,
                    Qt::ControlModifier);
    QCOMPARE(screen.index(), 0);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &screen, Qt::Key_PageUp,
                    Qt::ControlModifier);
    // The order wraps round: page up from tab 0 lands on the last tab, kTabCount - 1.
    QCOMPARE(screen.index(), OwnerConsoleScreen::kTabCount - 1);
  }

  void aTokenRefreshKeepsTabsFieldsAndData() {
    HeldBackend backend;
    m_session.signIn(signedInAs(QStringLiteral("auditor")));
    OwnerConsoleScreen screen(contextFor(&backend));
    screen.resize(900, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    backend.held.last()->answer(digestOf("2026-12-15"));
    QTRY_VERIFY(screen.tab(0)->findChild<QWidget*>(QStringLiteral("digest-view")));
    QWidget* view = screen.tab(0)->findChild<QWidget*>(QStringLiteral("digest-view"));
    QTest::keyClicks(screen.findChild<QLineEdit*>(QStringLiteral("digest-date")),
                     QStringLiteral("2026-12-01"));
    screen.findChild<Segments*>(QStringLiteral("owner-tabs"))->choose(2);
    QWidget* chain = screen.tab(2);
    QTest::keyClicks(chain->findChild<QLineEdit*>(QStringLiteral("chain-expected")), QStringLiteral("ab12"));

    // A refresh replaces the session's state and notifies, as every refresh does.
    m_session.signIn(signedInAs(QStringLiteral("auditor")));
    // Lets reactions queued by the notification run first. Without this the checks below could
    // pass simply because nothing had happened yet.
    QCoreApplication::processEvents();

    // Equal pointers show that the widgets survived, equal texts that the typed input did, and the
    // call count of 1 that the refresh did not ask for the digest again.
    QCOMPARE(screen.index(), 2);
    QCOMPARE(screen.tab(2), chain);
    QCOMPARE(chain->findChild<QLineEdit*>(QStringLiteral("chain-expected"))->text(), QStringLiteral("ab12"));
    QCOMPARE(screen.findChild<QLineEdit*>(QStringLiteral("digest-date"))->text(),
             QStringLiteral("2026-12-01"));
    QCOMPARE(screen.tab(0)->findChild<QWidget*>(QStringLiteral("digest-view")), view);
    QCOMPARE(int(backend.held.calls.size()), 1);
  }

  void aDigestLandingWhileItsTabIsHiddenIsApplied() {
    HeldBackend backend;
    m_session.signIn(signedInAs(QStringLiteral("auditor")));
    OwnerConsoleScreen screen(contextFor(&backend));
    screen.resize(900, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    screen.findChild<Segments*>(QStringLiteral("owner-tabs"))->choose(2);
    pb::Digest frozen = digestOf("2026-12-14");
    frozen.set_frozen(true);
    // last() is still the digest's call, since making the chain tab sends none.
    backend.held.last()->answer(frozen);
    QTRY_VERIFY(screen.tab(0)->findChild<QWidget*>(QStringLiteral("digest-view")));
    // The frozen flag of the answer reaches the shared service mode although the digest tab is not
    // the one on show.
    QVERIFY(m_mode.frozen());
    screen.findChild<Segments*>(QStringLiteral("owner-tabs"))->choose(0);
    QCOMPARE(chipText(screen.tab(0), "digest-chip-date"), QStringLiteral("digest 2026-12-14"));
  }

  void losingTheOwnerRoleShowsTheSentenceInPlace() {
    HeldBackend backend;
    m_session.signIn(signedInAs(QStringLiteral("auditor")));
    OwnerConsoleScreen screen(contextFor(&backend));
    screen.resize(900, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // QPointer turns null when the tab is destroyed, which is how the test sees that the old
    // role's tab is gone and not merely hidden.
    QPointer<QWidget> digest = screen.tab(0);
    QVERIFY(digest);
    m_session.signIn(signedInAs(QStringLiteral("approver")));
    QTRY_VERIFY(screen.findChild<QLabel*>(QStringLiteral("owner-denied")));
    QVERIFY(screen.findChild<QLabel*>(QStringLiteral("owner-denied"))->isVisible());
    QTRY_VERIFY(!digest);
    // The digest asked for under the old role lands after it is gone: nothing takes it in.
    pb::Digest frozen = digestOf("2026-12-14");
    frozen.set_frozen(true);
    backend.held.last()->answer(frozen);
    QCoreApplication::processEvents();
    // init() cleared the flag, so a frozen mode here could only come from the late answer.
    QVERIFY(!m_mode.frozen());
    QVERIFY(!screen.tab(0));

    // The role back: the console starts afresh.
    m_session.signIn(signedInAs(QStringLiteral("witness")));
    QTRY_VERIFY(screen.tab(0) && screen.tab(0)->isVisible());
    // The sentence is hidden, not deleted, when the role returns: the lookup still has to find the
    // label.
    QVERIFY(!screen.findChild<QLabel*>(QStringLiteral("owner-denied"))->isVisible());
    // One call from the first sign-in and one from the new digest tab. The answer given to the old
    // call is not reused.
    QCOMPARE(backend.held.count(QStringLiteral("getDigest")), 2);
  }
};

QTEST_MAIN(OwnerConsoleScreenTest)
#include "owner_console_screen_test.moc"
