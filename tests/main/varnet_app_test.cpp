#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "core/service_mode.h"
#include "core/session.h"
#include "main/app_main.h"
#include "main/home_pages_factory.h"
#include "main/varnet_app.h"
#include "support/scripted_backend.h"
#include "ui/controls/pushed_page.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/signin/sign_in_screen.h"
#include "ui/shell/desktop_menu.h"
#include "ui/shell/shell.h"

class VarnetAppTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Session> m_session;
  std::unique_ptr<ScriptedBackend> m_backend;
  std::unique_ptr<VarnetApp> m_app;

  static QStringList menuTitles(QMenuBar* bar) {
    QStringList titles;
    for (QAction* action : bar->actions()) titles << action->text();
    return titles;
  }
  Shell* shell() { return qobject_cast<Shell*>(m_app->home()); }
  // Pushes a page over the shell as a screen would, through the context.
  QPointer<PushedPage> pushPage() {
    auto* page = new PushedPage(PushedPage::Options{.title = QStringLiteral("AUR-0001"),
                                                    .previousTitle = QStringLiteral("Devices"),
                                                    .body = new QWidget()});
    m_app->context().pages->push(page);
    return page;
  }
  void signInAs(const QString& role) {
    m_session->signIn(signedInAs(role));
    QVERIFY(shell());
  }

 private slots:
  void init() {
    m_session = std::make_unique<Session>();
    m_backend = std::make_unique<ScriptedBackend>();
    m_session->setAuth(&m_backend->signIn);
    m_app = std::make_unique<VarnetApp>(
        VarnetApp::Options{.session = m_session.get(), .backend = m_backend.get(), .pages = homePages()});
    m_app->resize(1100, 760);
    m_app->show();
    QVERIFY(QTest::qWaitForWindowActive(m_app.get()));
  }
  void cleanup() { m_app.reset(); }

  void signedOutShowsSignInAndTheBareMenuBar() {
    QVERIFY(qobject_cast<SignInScreen*>(m_app->home()));
    QCOMPARE(m_app->windowTitle(), QStringLiteral("Orvel"));
    QCOMPARE(menuTitles(m_app->menuBar()), (QStringList{"Orvel", "Window"}));
  }

  void goMenuFollowsTheRole_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("items");
    QTest::newRow("auditor") << "auditor" << 6;
    QTest::newRow("agent") << "agent" << 5;
  }
  void goMenuFollowsTheRole() {
    QFETCH(QString, role);
    QFETCH(int, items);
    signInAs(role);
    QCOMPARE(menuTitles(m_app->menuBar()), (QStringList{"Orvel", "Go", "Account", "Window"}));
    auto* menu = qobject_cast<DesktopMenu*>(m_app->menuBar());
    const QList<QAction*> go = menu->goMenu()->actions();
    // The destinations, then a separator and "Open Device…".
    QCOMPARE(go.size(), items + 2);
    for (int i = 0; i < items; ++i) {
      QCOMPARE(go.at(i)->shortcut(), QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)));
    }
    QCOMPARE(go.at(items - 1)->text(), QStringLiteral("Settings"));
    QVERIFY(go.at(items)->isSeparator());
    QCOMPARE(go.last()->text(), QStringLiteral("Open Device…"));
    QCOMPARE(go.last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));

    // Ctrl+n picks the same destination as the n-th sidebar row; the last one is Settings.
    QTest::keyClick(m_app.get(), static_cast<Qt::Key>(Qt::Key_1 + items - 1), Qt::ControlModifier);
    QCOMPARE(shell()->currentTitle(), QStringLiteral("Settings"));
    QTest::keyClick(m_app.get(), Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(shell()->currentTitle(), QStringLiteral("Devices"));
  }

  void menuSignOutMatchesTheAction() {
    signInAs(QStringLiteral("agent"));
    auto* menu = qobject_cast<DesktopMenu*>(m_app->menuBar());
    menu->accountMenu()->actions().first()->trigger();
    QVERIFY(qobject_cast<SignInScreen*>(m_app->home()));
    QCOMPARE(m_backend->signIn.logoutCalls, 1);
    QCOMPARE(menuTitles(m_app->menuBar()), (QStringList{"Orvel", "Window"}));

    signInAs(QStringLiteral("agent"));
    QTest::mouseClick(m_app->home()->findChild<QWidget*>(QStringLiteral("sign-out")), Qt::LeftButton);
    QVERIFY(qobject_cast<SignInScreen*>(m_app->home()));
    QCOMPARE(m_backend->signIn.logoutCalls, 2);
  }

  void signOutClearsTheFreezeAndTheNextShellStartsFresh() {
    signInAs(QStringLiteral("agent"));
    QPointer<QWidget> firstShell = m_app->home();
    shell()->select(QStringLiteral("devices"));
    m_app->serviceMode()->setFrozen(true);
    m_session->signOut();
    QVERIFY(!m_app->serviceMode()->frozen());
    QTRY_VERIFY(!firstShell);

    signInAs(QStringLiteral("agent"));
    QCOMPARE(shell()->currentTitle(), QStringLiteral("Pairings"));
    QVERIFY(!m_app->serviceMode()->frozen());
  }

  void goChoiceClosesPushedPages_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("another destination") << int(Qt::Key_5);
    QTest::newRow("the destination shown") << int(Qt::Key_3);
  }
  void goChoiceClosesPushedPages() {
    QFETCH(int, key);
    signInAs(QStringLiteral("agent"));
    QTest::keyClick(m_app.get(), Qt::Key_3, Qt::ControlModifier);
    QPointer<QWidget> devices = shell()->currentScreen();
    QPointer<PushedPage> first = pushPage();
    QPointer<PushedPage> second = pushPage();
    QVERIFY(second->isVisible());
    QVERIFY(!shell()->isVisible());

    QTest::keyClick(m_app.get(), static_cast<Qt::Key>(key), Qt::ControlModifier);
    QCOMPARE(m_app->pageStack()->depth(), 0);
    QVERIFY(shell()->isVisible());
    QTRY_VERIFY(!first && !second);
    if (key == Qt::Key_3) QCOMPARE(shell()->currentScreen(), devices.data());
  }

  void signOutClosesPushedPages() {
    signInAs(QStringLiteral("agent"));
    QPointer<PushedPage> page = pushPage();
    m_session->signOut();
    QVERIFY(qobject_cast<SignInScreen*>(m_app->home()));
    QVERIFY(m_app->home()->isVisible());
    QCOMPARE(m_app->pageStack()->depth(), 0);
    QTRY_VERIFY(!page);
  }

  void backFromAPushedPageFindsTheShellAsItWas() {
    signInAs(QStringLiteral("agent"));
    QTest::keyClick(m_app.get(), Qt::Key_3, Qt::ControlModifier);
    QPointer<QWidget> devices = shell()->currentScreen();
    pushPage();
    QTest::keyClick(m_app.get(), Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE(m_app->pageStack()->depth(), 0);
    QVERIFY(shell()->isVisible());
    QCOMPARE(shell()->currentScreen(), devices.data());
  }

  void tokenRefreshKeepsTheShell() {
    signInAs(QStringLiteral("agent"));
    QWidget* before = m_app->home();
    emit m_session->changed();
    QCOMPARE(m_app->home(), before);
  }

  void missingCertificateAuthorityStopsTheStart() {
    QWidget* view = appMain(AppMainOptions{.certificateAuthority = QStringLiteral(":/assets/no-such.crt")});
    QCOMPARE(view->objectName(), QStringLiteral("start-failed"));
    QVERIFY(view->findChildren<QWidget*>().isEmpty());
    delete view;
  }
};

QTEST_MAIN(VarnetAppTest)
#include "varnet_app_test.moc"
