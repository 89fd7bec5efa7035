/*
 * Opens real Shell windows and checks how rows, screens, banner and badge follow the role, the
 * width, the chosen destination and the proposals. init() builds a new session, service mode,
 * navigation and pair of backends for each test; openShell or openWatchingShell then signs in,
 * lends those objects to a shell and waits for its window. Tests act through mouse clicks or
 * straight on the session, mode, navigation and watcher, and find widgets by object name. Those
 * names are built from a destination's title, while selection goes by its key.
 */
#include <QLabel>
#include <QTest>

#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "support/recording_notifier.h"
#include "support/scripted_backend.h"
#include "support/scripted_proposals.h"
#include "ui/controls/frozen_banner.h"
#include "ui/frame/proposal_watcher.h"
#include "ui/shell/shell.h"
#include "ui/shell/shell_destination.h"
#include "ui/shell/shell_nav_button.h"

class ShellTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Session> m_session;
  std::unique_ptr<ServiceMode> m_mode;
  std::unique_ptr<ShellNavigation> m_navigation;
  std::unique_ptr<ScriptedBackend> m_backend;
  std::unique_ptr<ScriptedProposalsBackend> m_proposals;
  // Held by value, so it outlives a single test; init() empties its list to keep one test's
  // notices out of the next.
  RecordingNotifier m_notifier;

  // The context lends raw pointers and the fixture keeps ownership. The shell a test opens is a
  // local of that test, so it is gone before init() replaces what it points to.
  AppContext context() {
    return AppContext{.session = m_session.get(),
                      .serviceMode = m_mode.get(),
                      .backend = m_backend.get(),
                      .navigation = m_navigation.get()};
  }
  // Signs in before the shell is built, so the first rows already match the role. Returns null
  // when the window is not exposed in time, which is why callers verify the pointer before they
  // use it.
  std::unique_ptr<Shell> openShell(const QString& role, int width = 1100,
                                   const QList<ShellDestination>& table = allDestinations()) {
    // Gives the session the scripted sign-in service, the same object whose logout calls
    // signOutActionSendsOneLogout counts.
    m_session->setAuth(&m_backend->signIn);
    m_session->signIn(signedInAs(role));
    auto shell = std::make_unique<Shell>(context(), table);
    shell->resize(width, 700);
    shell->show();
    // QVERIFY returns no value, so it cannot be used in a function that returns a pointer; failure
    // is passed on as null instead.
    if (!QTest::qWaitForWindowExposed(shell.get())) return nullptr;
    return shell;
  }
  // A shell over proposals the test holds, announcing through a recorder.
  std::unique_ptr<Shell> openWatchingShell(const QString& role, const QString& subject, int width = 1100) {
    m_session->signIn(signedInAs(role, subject));
    // A copy of the usual context in which just the backend is swapped; session, mode and
    // navigation stay shared with the fixture, so a later signIn still reaches this shell.
    AppContext proposals = context();
    proposals.backend = m_proposals.get();
    auto shell = std::make_unique<Shell>(proposals, Shell::Options{.notifier = &m_notifier});
    shell->resize(width, 700);
    shell->show();
    if (!QTest::qWaitForWindowExposed(shell.get())) return nullptr;
    return shell;
  }
  // Looked up afresh at each use, because the badge moves from the sidebar row to the tab under
  // the same object name. Null when there is none.
  static QWidget* badge(Shell& shell) {
    return shell.findChild<QWidget*>(QStringLiteral("nav-badge-Proposals"));
  }
  // Names of the rows in the order findChildren gives them, which the list comparison depends on.
  // The "nav-" prefix leaves out the tabs, named "tab-", and isVisibleTo leaves out rows hidden
  // within the shell.
  static QStringList sidebarRows(Shell& shell) {
    QStringList rows;
    for (auto* button : shell.findChildren<ShellNavButton*>()) {
      if (button->objectName().startsWith(QLatin1String("nav-")) && button->isVisibleTo(&shell)) {
        rows << button->objectName();
      }
    }
    return rows;
  }

 private slots:
  void init() {
    m_session = std::make_unique<Session>();
    m_mode = std::make_unique<ServiceMode>();
    // The navigation is built over the session's pointer, so the session has to be made first.
    m_navigation = std::make_unique<ShellNavigation>(m_session.get());
    m_backend = std::make_unique<ScriptedBackend>();
    m_proposals = std::make_unique<ScriptedProposalsBackend>();
    m_notifier.notices.clear();
  }

  void rowsFollowTheRole_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("rows");
    // Five rows for an operator; the owner's list has the same five with the console put in before
    // Settings.
    const QStringList operatorRows = {"nav-Pairings", "nav-Activate", "nav-Devices", "nav-Proposals",
                                      "nav-Settings"};
    const QStringList ownerRows = {"nav-Pairings",  "nav-Activate",        "nav-Devices",
                                   "nav-Proposals", "nav-Owner's console", "nav-Settings"};
    QTest::newRow("agent") << "agent" << operatorRows;
    QTest::newRow("approver") << "approver" << operatorRows;
    QTest::newRow("auditor") << "auditor" << ownerRows;
    QTest::newRow("witness") << "witness" << ownerRows;
    // Role names match by exact case: "Auditor" gets the five operator rows, "auditor" the six.
    QTest::newRow("Auditor is not an owner") << "Auditor" << operatorRows;
  }
  void rowsFollowTheRole() {
    QFETCH(QString, role);
    QFETCH(QStringList, rows);
    auto shell = openShell(role);
    QVERIFY(shell);
    QCOMPARE(sidebarRows(*shell), rows);
  }

  void layoutSwitchesAt720() {
    // 720 is the narrowest wide layout and 719 the widest narrow one, so the two sizes pin the
    // limit from both sides.
    auto shell = openShell(QStringLiteral("agent"), 720);
    QVERIFY(shell);
    QVERIFY(shell->isWide());
    QVERIFY(shell->findChild<QWidget*>(QStringLiteral("shell-sidebar")));
    QVERIFY(!shell->findChild<QWidget*>(QStringLiteral("shell-tabbar")));

    shell->resize(719, 700);
    QTRY_VERIFY(!shell->isWide());
    QTRY_VERIFY(!shell->findChild<QWidget*>(QStringLiteral("shell-sidebar")));
    QVERIFY(shell->findChild<QWidget*>(QStringLiteral("shell-tabbar")));
    // Counts the buttons of both layouts together: five tabs alone give 5, while sidebar rows left
    // behind would raise it.
    QCOMPARE(shell->findChildren<ShellNavButton*>().size(), 5);
  }

  void identityLineNamesOperatorSubjectAndRole() {
    auto shell = openShell(QStringLiteral("auditor"));
    QVERIFY(shell);
    QCOMPARE(shell->findChild<QLabel*>(QStringLiteral("identity-header"))->text(),
             QStringLiteral("Demo B · anvik · auditor"));
  }

  void everyChoiceBuildsAFreshScreen() {
    auto shell = openShell(QStringLiteral("agent"));
    QVERIFY(shell);
    QCOMPARE(shell->currentTitle(), QStringLiteral("Pairings"));
    QTest::mouseClick(shell->findChild<ShellNavButton*>(QStringLiteral("nav-Devices")), Qt::LeftButton);
    QCOMPARE(shell->currentTitle(), QStringLiteral("Devices"));
    // A QPointer turns null when its widget is destroyed. A raw pointer could not show that, and a
    // new screen might even get the old address.
    QPointer<QWidget> first = shell->currentScreen();
    QTest::mouseClick(shell->findChild<ShellNavButton*>(QStringLiteral("nav-Settings")), Qt::LeftButton);
    QTest::mouseClick(shell->findChild<ShellNavButton*>(QStringLiteral("nav-Devices")), Qt::LeftButton);
    // Retried so that a deletion left to the event loop has time to happen.
    QTRY_VERIFY(!first);
    QVERIFY(shell->currentScreen());
    QCOMPARE(shell->currentTitle(), QStringLiteral("Devices"));
    QVERIFY(shell->findChild<ShellNavButton*>(QStringLiteral("nav-Devices"))->isSelected());
  }

  void frozenBannerStaysOverEveryDestination() {
    auto shell = openShell(QStringLiteral("agent"));
    QVERIFY(shell);
    // One pointer serves for the whole test, so the banner has to live outside the screens that
    // are replaced beneath it.
    auto* banner = shell->findChild<FrozenBanner*>();
    QVERIFY(!banner->isVisible());
    m_mode->setFrozen(true);
    for (const char* row : {"nav-Devices", "nav-Settings", "nav-Pairings"}) {
      QTest::mouseClick(shell->findChild<ShellNavButton*>(QLatin1String(row)), Qt::LeftButton);
      QVERIFY(banner->isVisible());
    }
    m_mode->setFrozen(false);
    QVERIFY(!banner->isVisible());
  }

  // A token refresh (the same role under a new token) and a change of the frozen flag touch the
  // chrome only: the screen on show stays, so nothing typed into it or running in it is lost.
  void refreshAndFreezeKeepTheScreenOnShow_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("key");
    for (const char* key : {"pairings", "activate", "devices", "proposals", "settings"})
      QTest::newRow(key) << QStringLiteral("agent") << QString::fromLatin1(key);
    // The owner destination needs a role that may see it; an agent would be sent back to the first
    // destination.
    QTest::newRow("owner") << QStringLiteral("auditor") << QStringLiteral("owner");
  }
  void refreshAndFreezeKeepTheScreenOnShow() {
    QFETCH(QString, role);
    QFETCH(QString, key);
    auto shell = openShell(role);
    QVERIFY(shell);
    m_navigation->select(key);
    // Guards the test itself: a key the role cannot see falls back to pairings, and the checks
    // below would then watch the wrong screen.
    QCOMPARE(shell->currentKey(), key);
    QPointer<QWidget> screen = shell->currentScreen();
    QVERIFY(screen);

    // Same role, but a new token and an expiry 900 seconds later, so the session state does change
    // while the rows need not.
    SessionState refreshed = signedInAs(role);
    refreshed.accessToken = QStringLiteral("token-2");
    refreshed.expiresAt = refreshed.expiresAt.addSecs(900);
    m_session->signIn(refreshed);
    m_mode->setFrozen(true);
    m_mode->setFrozen(false);
    // Runs posted events, so that a rebuild put off to the event loop would show in the checks
    // below.
    QCoreApplication::processEvents();

    QVERIFY(screen);
    QCOMPARE(shell->currentScreen(), screen.data());
    QVERIFY(screen->isVisible());
  }

  void navigationSelectsByKey() {
    auto shell = openShell(QStringLiteral("auditor"));
    QVERIFY(shell);
    QCOMPARE(shell->currentKey(), QStringLiteral("pairings"));
    m_navigation->select(QStringLiteral("owner"));
    QCOMPARE(shell->currentKey(), QStringLiteral("owner"));
    QCOMPARE(shell->currentTitle(), QStringLiteral("Owner's console"));
    // The key is "owner" but the button's name carries the title, apostrophe included.
    QVERIFY(shell->findChild<ShellNavButton*>(QStringLiteral("nav-Owner's console"))->isSelected());
    // A key this role may not see, or none at all, shows the first destination.
    m_navigation->select(QStringLiteral("no-such-destination"));
    QCOMPARE(shell->currentKey(), QStringLiteral("pairings"));
  }

  void ownerScreenGoesWhenTheRoleLosesIt() {
    auto shell = openShell(QStringLiteral("auditor"));
    QVERIFY(shell);
    m_navigation->select(QStringLiteral("owner"));
    // Signing in again over a live session changes the role in place. The screen must fall back at
    // once, while the sidebar may take some turns of the event loop to go from six rows to five.
    m_session->signIn(signedInAs(QStringLiteral("agent")));
    QCOMPARE(shell->currentKey(), QStringLiteral("pairings"));
    QTRY_COMPARE(sidebarRows(*shell).size(), 5);
  }

  void keptDestinationKeepsItsScreenAcrossChoices() {
    int built = 0;
    auto builder = [&built](const QString& name) {
      // The inner function outlives the call that makes it, so it copies the name; the counter is
      // captured by reference so that both builders add to one total.
      return [&built, name](const AppContext&) -> QWidget* {
        ++built;
        auto* screen = new QLabel(name);
        screen->setObjectName(name);
        return screen;
      };
    };
    const QList<ShellDestination> table = {
        {.key = QStringLiteral("list"),
         .title = QStringLiteral("List"),
         .builder = builder("list"),
         .keepAlive = true},
        {.key = QStringLiteral("other"), .title = QStringLiteral("Other"), .builder = builder("other")},
    };
    auto shell = openShell(QStringLiteral("agent"), 1100, table);
    QVERIFY(shell);
    QPointer<QWidget> list = shell->currentScreen();
    // Opening the shell builds the first destination alone; the other waits until it is chosen.
    QCOMPARE(built, 1);

    QTest::mouseClick(shell->findChild<ShellNavButton*>(QStringLiteral("nav-Other")), Qt::LeftButton);
    QPointer<QWidget> other = shell->currentScreen();
    QCOMPARE(shell->currentKey(), QStringLiteral("other"));
    // A kept screen is hidden, not destroyed: the QPointer is still set.
    QVERIFY(list && !list->isVisible());

    QTest::mouseClick(shell->findChild<ShellNavButton*>(QStringLiteral("nav-List")), Qt::LeftButton);
    QCOMPARE(shell->currentScreen(), list.data());
    QVERIFY(list->isVisible());
    // One build of the list and one of the other; coming back to the list added none.
    QCOMPARE(built, 2);
    // The other destination does not ask to be kept: it was closed and is built again next time.
    QTRY_VERIFY(!other);
    QTest::mouseClick(shell->findChild<ShellNavButton*>(QStringLiteral("nav-Other")), Qt::LeftButton);
    // The list once and the other twice make three.
    QCOMPARE(built, 3);
  }

  void signOutActionSendsOneLogout() {
    auto shell = openShell(QStringLiteral("agent"));
    QVERIFY(shell);
    QTest::mouseClick(shell->findChild<QWidget*>(QStringLiteral("sign-out")), Qt::LeftButton);
    QVERIFY(!m_session->isSignedIn());
    QCOMPARE(m_backend->signIn.logoutCalls, 1);
  }

  void badgeCountsWhatTheApproverMayDecideOnRowAndTab() {
    // The third proposal comes from the signed-in subject, who may not decide on it, so three
    // proposals give a badge of 2.
    m_proposals->activationApi.proposals = {
        scripted::proposal(QStringLiteral("prp_1")), scripted::proposal(QStringLiteral("prp_2")),
        scripted::proposal(QStringLiteral("prp_own"), QStringLiteral("device.remove"),
                           QStringLiteral("borel"))};
    auto shell = openWatchingShell(QStringLiteral("approver"), QStringLiteral("borel"));
    QVERIFY(shell);
    QTRY_VERIFY(badge(*shell) && badge(*shell)->isVisible());
    QCOMPARE(badge(*shell)->accessibleName(), QStringLiteral("2 waiting"));
    QVERIFY(shell->findChild<ShellNavButton*>(QStringLiteral("nav-Proposals"))->isAncestorOf(badge(*shell)));

    shell->resize(600, 700);
    QTRY_VERIFY(shell->findChild<ShellNavButton*>(QStringLiteral("tab-Proposals")));
    auto* tab = shell->findChild<ShellNavButton*>(QStringLiteral("tab-Proposals"));
    // Until the tab has its own badge, the lookup may find none or the row's, so the parent is
    // part of the retried condition.
    QTRY_VERIFY(badge(*shell) && tab->isAncestorOf(badge(*shell)));
    QCOMPARE(tab->badge(), 2);
    QTRY_VERIFY(badge(*shell)->isVisible());

    // None waiting: no badge.
    for (auto& p : m_proposals->activationApi.proposals)
      p.set_state(varnet::activation::v1::PROPOSAL_STATE_APPROVED);
    // Polls at once instead of waiting for the watcher's own timing.
    shell->proposalWatcher()->pollNow();
    QTRY_COMPARE(tab->badge(), 0);
    // At zero the badge is hidden but still there, so it can be dereferenced here.
    QVERIFY(!badge(*shell)->isVisible());
  }

  void agentsHaveNoWatcherAndNoBadge() {
    // Comes from another subject and would count for an approver, as the end of the test shows;
    // its absence is therefore due to the role.
    m_proposals->activationApi.proposals = {scripted::proposal(
        QStringLiteral("prp_1"), QStringLiteral("device.remove"), QStringLiteral("cadmo"))};
    auto shell = openWatchingShell(QStringLiteral("agent"), QStringLiteral("anvik"));
    QVERIFY(shell);
    QVERIFY(!shell->proposalWatcher());
    // Stronger than a hidden badge: for an agent the list was not even requested.
    QVERIFY(m_proposals->activationApi.listRequests.empty());
    QVERIFY(!badge(*shell) || !badge(*shell)->isVisible());

    // The role changes with a refreshed token: the watcher follows it.
    m_session->signIn(signedInAs(QStringLiteral("approver"), QStringLiteral("anvik")));
    QVERIFY(shell->proposalWatcher());
    QTRY_VERIFY(badge(*shell) && badge(*shell)->isVisible());
  }

  void clickOnANoticeBringsTheProposals() {
    m_proposals->activationApi.proposals = {scripted::proposal(QStringLiteral("prp_1"))};
    auto shell = openWatchingShell(QStringLiteral("approver"), QStringLiteral("borel"));
    QVERIFY(shell);
    // The first proposal must be counted before the second is added, so that the single notice
    // below stands for the new one.
    QTRY_COMPARE(shell->proposalWatcher()->count(), 1);
    QWidget elsewhere;
    // Another window takes activation, so that the click on the notice has to bring the shell back
    // to the front.
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_VERIFY(!shell->isActiveWindow());

    m_proposals->activationApi.proposals.prepend(scripted::proposal(QStringLiteral("prp_2")));
    shell->proposalWatcher()->pollNow();
    QTRY_COMPARE(m_notifier.notices.size(), size_t(1));
    // The notice by itself does not navigate; the destination changes when its callback runs.
    QCOMPARE(shell->currentKey(), QStringLiteral("pairings"));
    m_notifier.notices.back().onClicked();
    QCOMPARE(shell->currentKey(), QStringLiteral("proposals"));
    QTRY_VERIFY(shell->isActiveWindow());

    // Signed out: the watcher says nothing more.
    m_session->signOut();
    m_proposals->activationApi.proposals.prepend(scripted::proposal(QStringLiteral("prp_3")));
    shell->proposalWatcher()->pollNow();
    // After sign-out the watcher object remains but no longer polls, so the explicit pollNow()
    // brings no second notice.
    QVERIFY(!shell->proposalWatcher()->isPolling());
    QCOMPARE(m_notifier.notices.size(), size_t(1));
  }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output is included below; without
// it the meta-object code would be missing at link time.
QTEST_MAIN(ShellTest)
#include "shell_test.moc"
