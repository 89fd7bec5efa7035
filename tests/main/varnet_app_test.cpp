/*
 * Drives a whole application window with simulated keys and clicks, and checks how its home
 * widget, menu bar, page stack and keyboard focus respond. Signing in through the shared session
 * makes the app swap the sign-in screen for the shell, and signing out swaps it back. Further
 * pages are pushed over the shell through the app's context. Widgets the app may destroy are held
 * in QPointer, so a pointer that turns null proves the deletion. The session and backend must
 * exist before the window, which borrows both.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>

#include "core/service_mode.h"
#include "core/session.h"
#include "main/app_main.h"
#include "main/home_pages_factory.h"
#include "main/varnet_app.h"
#include "support/scripted_backend.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/pushed_page.h"
#include "ui/controls/segments.h"
#include "ui/frame/demo_panel.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/activate/activate_screen.h"
#include "ui/screens/device/device_detail_screen.h"
#include "ui/screens/signin/sign_in_screen.h"
#include "ui/shell/desktop_menu.h"
#include "ui/shell/shell.h"

namespace {

// The demo's marks as the root hands them out: here only the strip, by its key.
class StripOnlyDemo final : public DemoPanel {
 public:
  // The object name is the key shownStrip() searches by, so the two must stay equal.
  QWidget* createBanner() override {
    auto* strip = new QLabel(QStringLiteral("DEMO"));
    strip->setObjectName(QStringLiteral("demo-banner"));
    return strip;
  }
  QWidget* createIdentities() override { return new QWidget; }
  QWidget* createControls() override { return new QWidget; }
};

// Searches all descendants, because a strip may exist on a page that is covered at the moment.
// isVisible() is false when an ancestor is hidden, so such a strip is passed over; the result is
// null if no strip is on show.
QWidget* shownStrip(QWidget* within) {
  for (QWidget* strip : within->findChildren<QWidget*>(QStringLiteral("demo-banner")))
    if (strip->isVisible()) return strip;
  return nullptr;
}

}  // namespace

class VarnetAppTest final : public QObject {
  Q_OBJECT

 private:
  // The app receives raw pointers to the session and the backend. It is declared last so that it
  // is destroyed first.
  std::unique_ptr<Session> m_session;
  std::unique_ptr<ScriptedBackend> m_backend;
  std::unique_ptr<VarnetApp> m_app;

  static QStringList menuTitles(QMenuBar* bar) {
    QStringList titles;
    for (QAction* action : bar->actions()) titles << action->text();
    return titles;
  }
  // Null while the home is something other than the shell, such as the sign-in screen. Ask again
  // after each sign-in, since a sign-out replaces the widget.
  Shell* shell() { return qobject_cast<Shell*>(m_app->home()); }
  // Pushes a page over the shell as a screen would, through the context.
  QPointer<PushedPage> pushPage() {
    auto* page = new PushedPage(PushedPage::Options{.title = QStringLiteral("AUR-0001"),
                                                    .previousTitle = QStringLiteral("Devices"),
                                                    .body = new QWidget()});
    m_app->context().pages->push(page);
    return page;
  }
  // Puts the signed-in state straight into the session, without the form. The shell is checked at
  // once, with no waiting, so the app has to swap its home within the signIn() call.
  void signInAs(const QString& role) {
    m_session->signIn(signedInAs(role));
    QVERIFY(shell());
  }

 private slots:
  void init() {
    m_session = std::make_unique<Session>();
    m_backend = std::make_unique<ScriptedBackend>();
    // Sign-outs asked for in the window end up in this scripted object, where
    // menuSignOutMatchesTheAction() counts them.
    m_session->setAuth(&m_backend->signIn);
    m_app = std::make_unique<VarnetApp>(
        VarnetApp::Options{.session = m_session.get(), .backend = m_backend.get(), .pages = homePages()});
    // At this width the shell offers sidebar rows, named "nav-…". The tests that resize to 400 px
    // look for a tab bar instead, named "tab-…".
    m_app->resize(1100, 760);
    m_app->show();
    // Focus and shortcuts depend on an active window, so keys sent earlier could go unanswered.
    QVERIFY(QTest::qWaitForWindowActive(m_app.get()));
  }
  // The window goes while the session and backend it points to still live; the next init() then
  // replaces those two.
  void cleanup() { m_app.reset(); }

  void signedOutShowsSignInAndTheBareMenuBar() {
    QVERIFY(qobject_cast<SignInScreen*>(m_app->home()));
    QCOMPARE(m_app->windowTitle(), QStringLiteral("Orvel"));
    QCOMPARE(menuTitles(m_app->menuBar()), (QStringList{"Orvel", "Window"}));
  }

  void goMenuFollowsTheRole_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("items");
    // The count covers the destinations including Settings, but not the separator or the device
    // item after them.
    QTest::newRow("auditor") << "auditor" << 6;
    QTest::newRow("agent") << "agent" << 5;
  }
  void goMenuFollowsTheRole() {
    QFETCH(QString, role);
    QFETCH(int, items);
    signInAs(role);
    QCOMPARE(menuTitles(m_app->menuBar()), (QStringList{"Orvel", "Go", "Account", "Window"}));
    auto* menu = qobject_cast<DesktopMenu*>(m_app->menuBar());
    // For the auditor's 6 destinations the menu holds 8 actions: indexes 0 to 5 are destinations,
    // 6 is the separator and 7 opens a device.
    const QList<QAction*> go = menu->goMenu()->actions();
    // The destinations, then a separator and "Open Device…".
    QCOMPARE(go.size(), items + 2);
    for (int i = 0; i < items; ++i) {
      // The digit key codes are consecutive, so i = 0 expects Ctrl+1 and i = 5 expects Ctrl+6.
      QCOMPARE(go.at(i)->shortcut(), QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)));
    }
    QCOMPARE(go.at(items - 1)->text(), QStringLiteral("Settings"));
    QVERIFY(go.at(items)->isSeparator());
    QCOMPARE(go.last()->text(), QStringLiteral("Open Device…"));
    QCOMPARE(go.last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));

    // Ctrl+n picks the same destination as the n-th sidebar row; the last one is Settings.
    QTest::keyClick(m_app.get(), static_cast<Qt::Key>(Qt::Key_1 + items - 1), Qt::ControlModifier);
    QCOMPARE(shell()->currentTitle(), QStringLiteral("Settings"));
    // Devices is third for both roles. Other tests here rely on that position when they press
    // Ctrl+3.
    QTest::keyClick(m_app.get(), Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(shell()->currentTitle(), QStringLiteral("Devices"));
  }

  void menuSignOutMatchesTheAction() {
    signInAs(QStringLiteral("agent"));
    auto* menu = qobject_cast<DesktopMenu*>(m_app->menuBar());
    menu->accountMenu()->actions().first()->trigger();
    QVERIFY(qobject_cast<SignInScreen*>(m_app->home()));
    // The backend lives through the whole test, so this count is cumulative: 1 after the menu's
    // sign-out and 2 after the button's shows that each route logs out exactly once.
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
    // Moves away from the starting destination, so that "Pairings" after the second sign-in proves
    // the selection was not carried over.
    shell()->select(QStringLiteral("devices"));
    m_app->serviceMode()->setFrozen(true);
    m_session->signOut();
    QVERIFY(!m_app->serviceMode()->frozen());
    // Polled because the old shell may be deleted only once the event loop runs, whereas the
    // freeze must be gone as soon as signOut() returns.
    QTRY_VERIFY(!firstShell);

    signInAs(QStringLiteral("agent"));
    QCOMPARE(shell()->currentTitle(), QStringLiteral("Pairings"));
    QVERIFY(!m_app->serviceMode()->frozen());
  }

  void goChoiceClosesPushedPages_data() {
    QTest::addColumn<int>("key");
    // The agent has five destinations, so Ctrl+5 is Settings, while Ctrl+3 repeats the Devices
    // screen already open under the pages.
    QTest::newRow("another destination") << int(Qt::Key_5);
    QTest::newRow("the destination shown") << int(Qt::Key_3);
  }
  void goChoiceClosesPushedPages() {
    QFETCH(int, key);
    signInAs(QStringLiteral("agent"));
    QTest::keyClick(m_app.get(), Qt::Key_3, Qt::ControlModifier);
    QPointer<QWidget> devices = shell()->currentScreen();
    QPointer<PushedPage> first = pushPage();
    // Two pages are stacked so that closing only the top one would fail the depth check.
    QPointer<PushedPage> second = pushPage();
    QVERIFY(second->isVisible());
    QVERIFY(!shell()->isVisible());

    QTest::keyClick(m_app.get(), static_cast<Qt::Key>(key), Qt::ControlModifier);
    QCOMPARE(m_app->pageStack()->depth(), 0);
    QVERIFY(shell()->isVisible());
    QTRY_VERIFY(!first && !second);
    // Choosing the destination already shown must keep the same screen object, not build a new one
    // that merely looks alike.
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
    // Going back is allowed to finish later, so the depth is polled; a choice from the Go menu has
    // to empty the stack at once.
    QTRY_COMPARE(m_app->pageStack()->depth(), 0);
    QVERIFY(shell()->isVisible());
    QCOMPARE(shell()->currentScreen(), devices.data());
  }

  // In a 400 px window the status filter stopped at "Re" and the owner's tabs after "Credentials":
  // the last choices could not be reached.
  void lastChoiceOfEveryStripReachableInANarrowWindow_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("strip");
    QTest::addColumn<int>("width");
    QTest::newRow("devices filter, 400") << "agent"
                                         << "tab-Devices"
                                         << "devices-filter" << 400;
    QTest::newRow("owner's tabs, 400") << "auditor"
                                       << "tab-Owner's console"
                                       << "owner-tabs" << 400;
    // At 720 px this role still gets a sidebar row, so the strip has less than the window's width
    // to itself.
    QTest::newRow("owner's tabs, 720") << "witness"
                                       << "nav-Owner's console"
                                       << "owner-tabs" << 720;
  }
  void lastChoiceOfEveryStripReachableInANarrowWindow() {
    QFETCH(QString, role);
    QFETCH(QString, destination);
    QFETCH(QString, strip);
    QFETCH(int, width);
    // Resized before signing in, so the shell is built at the narrow width and the expected row or
    // tab can be found.
    m_app->resize(width, 600);
    signInAs(role);
    auto* choice = shell()->findChild<QWidget*>(destination);
    QVERIFY2(choice, qPrintable(destination));
    QTest::mouseClick(choice, Qt::LeftButton);
    Segments* segments = nullptr;
    // The lookup is repeated on each poll, since the strip may not exist until the chosen screen
    // has been built.
    QTRY_VERIFY((segments = shell()->findChild<Segments*>(strip)) && segments->isVisible());
    // Maps the strip's right edge into window coordinates: in a 400 px window it must lie at 400
    // or less, or the chevron there would be cut off.
    QVERIFY(segments->mapTo(m_app.get(), QPoint(segments->width(), 0)).x() <= m_app->width());
    // By mouse: the chevron at the end, until it has nothing more to show, then the last segment.
    auto* later = segments->findChild<QWidget*>(QStringLiteral("segments-later"));
    QVERIFY(later);
    QTRY_VERIFY(later->isVisible());
    // The limit of 10 clicks keeps a chevron that stays enabled from looping forever; the check
    // that follows then fails.
    for (int i = 0; i < 10 && later->isEnabled(); ++i) QTest::mouseClick(later, Qt::LeftButton);
    QVERIFY(!later->isEnabled());
    QWidget* bar = segments->focusProxy();
    // A point 4 px inside the right edge of the visible part. It is mapped into the bar because
    // the bar is scrolled: if the bar starts 150 px left of a 300 px viewport, x = 296 becomes
    // 446.
    const QPoint end(segments->viewport()->width() - 4, segments->viewport()->height() / 2);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->mapFrom(segments->viewport(), end));
    const QVariant last = segments->selected();
    QVERIFY(last.isValid());
    // By keys: Home, then Right until nothing changes, reaches the same last choice.
    QTest::keyClick(bar, Qt::Key_Home);
    // Without this the final comparison would prove nothing, as the selection could have stayed on
    // the last choice throughout.
    QVERIFY(segments->selected() != last);
    // One press more than needed: with 5 segments, 4 presses go from first to last and the fifth
    // must not wrap round.
    for (int i = 0; i < segments->count(); ++i) QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(segments->selected(), last);
    // Selecting by key has to scroll the strip too, so that the selected end is in view.
    QCOMPARE(segments->horizontalScrollBar()->value(), segments->horizontalScrollBar()->maximum());
  }

  // The back control took the focus of a pushed page without showing it, and back on the shell the
  // focus was nowhere.
  void pushedPageShowsItsFocusedBackAndBackReturnsTheFocus() {
    signInAs(QStringLiteral("agent"));
    QTest::keyClick(m_app.get(), Qt::Key_3, Qt::ControlModifier);
    QTRY_VERIFY(shell()->findChild<QWidget*>(QStringLiteral("devices-screen")) &&
                shell()->findChild<QWidget*>(QStringLiteral("devices-screen"))->isVisible());
    auto* search = shell()->findChild<QLineEdit*>(QStringLiteral("devices-search"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), search);
    QPointer<PushedPage> page = pushPage();
    auto* back = page->findChild<QWidget*>(QStringLiteral("back"));
    QCOMPARE(QApplication::focusWidget(), back);
    const QImage image = back->grab().toImage();
    const QColor tint = AppColors::of(back).tint;
    // Samples the left edge at mid-height, where the focus mark is expected in the tint colour.
    const QColor edge = image.pixelColor(2, image.height() / 2);
    // Sums the differences of the three channels to allow for blending: 20, 15 and 10 give 45 and
    // pass, while 30 in each gives 90 and fails.
    QVERIFY2(
        qAbs(edge.red() - tint.red()) + qAbs(edge.green() - tint.green()) + qAbs(edge.blue() - tint.blue()) <
            60,
        qPrintable(edge.name()));
    QTest::keyClick(back, Qt::Key_Space);
    QTRY_COMPARE(m_app->pageStack()->depth(), 0);
    QCOMPARE(QApplication::focusWidget(), search);
  }

  // A destination chosen by its row (or tab) left the focus on that row, outside the screen, so
  // the screen's own shortcuts did nothing until something in it was clicked.
  void destinationShortcutsWorkAsSoonAsItShows_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("row");
    QTest::newRow("sidebar row") << 1100 << "nav-Devices";
    QTest::newRow("tab bar") << 400 << "tab-Devices";
  }
  void destinationShortcutsWorkAsSoonAsItShows() {
    QFETCH(int, width);
    QFETCH(QString, row);
    m_app->resize(width, 700);
    signInAs(QStringLiteral("agent"));
    auto* choice = shell()->findChild<QWidget*>(row);
    QVERIFY(choice);
    QTest::mouseClick(choice, Qt::LeftButton);
    QTRY_VERIFY(shell()->findChild<QWidget*>(QStringLiteral("devices-screen")) &&
                shell()->findChild<QWidget*>(QStringLiteral("devices-screen"))->isVisible());
    auto* search = shell()->findChild<QLineEdit*>(QStringLiteral("devices-search"));
    QVERIFY(search);
    QVERIFY(QApplication::focusWidget());
    // The key goes to whatever holds the focus, not to the search field, so it fails if focus
    // stayed on the row or tab.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), search);
  }

  // Escape from the menu bar left the keyboard in the bar with nothing highlighted.
  void escapeFromTheMenuBarReturnsTheKeyboardToTheWindow_data() {
    QTest::addColumn<bool>("focusBefore");
    QTest::newRow("from the screen") << true;
    QTest::newRow("from nowhere") << false;
  }
  void escapeFromTheMenuBarReturnsTheKeyboardToTheWindow() {
    QFETCH(bool, focusBefore);
    signInAs(QStringLiteral("agent"));
    QTest::keyClick(m_app.get(), Qt::Key_3, Qt::ControlModifier);
    QTRY_VERIFY(shell()->findChild<QWidget*>(QStringLiteral("devices-screen")) &&
                shell()->findChild<QWidget*>(QStringLiteral("devices-screen"))->isVisible());
    // Clearing the focus leaves no focus widget, so `before` is null and the Alt key is sent to
    // the window instead.
    if (!focusBefore && QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
    QWidget* before = QApplication::focusWidget();
    QCOMPARE(before != nullptr, focusBefore);
    // Alt alone puts the keyboard into the bar, as it does on this platform's menus.
    QTest::keyClick(before ? before : m_app.get(), Qt::Key_Alt);
    QMenuBar* bar = m_app->menuBar();
    QTRY_VERIFY(bar->hasFocus());
    QVERIFY(bar->activeAction());
    QTest::keyClick(bar, Qt::Key_Escape);
    QVERIFY(!bar->hasFocus());
    QVERIFY(!bar->activeAction());
    if (!focusBefore) {
      // The window takes the keys: the "Go" shortcuts still answer.
      QCOMPARE(QApplication::focusWidget(), m_app.get());
      return;
    }
    QCOMPARE(QApplication::focusWidget(), before);
    // What is typed next reaches the window: Ctrl+F finds the search field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), shell()->findChild<QLineEdit*>(QStringLiteral("devices-search")));
  }

  // The device and activate pages, pushed over the shell, showed no demo strip.
  void pushedPagesKeepTheDemoStrip_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("device") << "detail-page";
    QTest::newRow("activate") << "activate-page";
  }
  void pushedPagesKeepTheDemoStrip() {
    QFETCH(QString, page);
    // The app keeps a pointer to this local object, which is why the test resets the app itself at
    // the end and does not leave it to cleanup().
    StripOnlyDemo demo;
    m_app = std::make_unique<VarnetApp>(VarnetApp::Options{
        .session = m_session.get(), .backend = m_backend.get(), .demo = &demo, .pages = homePages()});
    m_app->resize(1100, 760);
    m_app->show();
    QVERIFY(QTest::qWaitForWindowActive(m_app.get()));
    signInAs(QStringLiteral("agent"));
    QVERIFY(shownStrip(shell()));
    if (page == QLatin1String("detail-page"))
      DeviceDetailScreen::open(m_app->context(), QStringLiteral("dev_1"), QStringLiteral("Devices"));
    else
      ActivateScreen::open(m_app->context(), QStringLiteral("123456"), QStringLiteral("Pairings"));
    PushedPage* top = m_app->pageStack()->top();
    QVERIFY(top);
    QCOMPARE(top->objectName(), page);
    QVERIFY(top->isVisible());
    // Searches only inside the pushed page, so the strip on the shell beneath cannot satisfy the
    // check.
    QVERIFY(shownStrip(top));
    m_app.reset();
  }

  void tokenRefreshKeepsTheShell() {
    signInAs(QStringLiteral("agent"));
    QWidget* before = m_app->home();
    // Announces a change while the user stays signed in. Comparing pointers catches a shell that
    // was rebuilt, which would lose the operator's place.
    emit m_session->changed();
    QCOMPARE(m_app->home(), before);
  }

  void missingCertificateAuthorityStopsTheStart() {
    QWidget* view = appMain(AppMainOptions{.certificateAuthority = QStringLiteral(":/assets/no-such.crt")});
    QCOMPARE(view->objectName(), QStringLiteral("start-failed"));
    // No child widgets means that no sign-in form was built behind the failure view.
    QVERIFY(view->findChildren<QWidget*>().isEmpty());
    delete view;
  }
};

QTEST_MAIN(VarnetAppTest)
#include "varnet_app_test.moc"
