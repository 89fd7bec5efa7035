/*
 * Runs a SettingsScreen over a scripted live backend and over fake backends, and checks which
 * cards it shows and that its demo controls and the store stay in step. Each test makes its
 * backend and any demo panel before the screen, so the screen is destroyed first and its context's
 * pointers stay valid. Clicks and keys go to real widgets, the store is read right after, and the
 * screen is read back by object name or label text.
 */
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "fake/fake_backend.h"
#include "fake/fake_demo.h"
#include "fake/fake_store.h"
#include "support/scripted_backend.h"
#include "ui/controls/app_tile.h"
#include "ui/controls/pressable.h"
#include "ui/controls/switch_row.h"
#include "ui/controls/toggle_switch.h"
#include "ui/demo/fake_demo_panel.h"
#include "ui/screens/settings/settings_screen.h"
#include "update/app_identity.h"

class SettingsScreenTest final : public QObject {
  Q_OBJECT

 private:
  // Shared by all the tests, as no init() renews it. It stands before m_navigation, which is built
  // with its address and so must be destroyed first.
  Session m_session;
  ServiceMode m_mode;
  ShellNavigation m_navigation{&m_session};

  // With no demo given the pointer is null, which is how the live test asks for a screen without
  // fake controls.
  AppContext contextFor(Backend* backend, DemoPanel* demo = nullptr) {
    return AppContext{.session = &m_session,
                      .serviceMode = &m_mode,
                      .backend = backend,
                      .navigation = &m_navigation,
                      .demo = demo};
  }
  // The key must name a label that exists, since the found pointer is used directly.
  static QString labelText(QWidget* screen, const char* key) {
    return screen->findChild<QLabel*>(QLatin1String(key))->text();
  }
  static bool showsText(QWidget* screen, const QString& text) {
    for (QLabel* label : screen->findChildren<QLabel*>()) {
      // Visibility is judged relative to the screen, so this also works in a test that does not
      // call show(), while a label inside a hidden parent does not count.
      if (label->text() == text && label->isVisibleTo(screen)) return true;
    }
    return false;
  }

 private slots:
  void liveBackendShowsOnlyTheServiceCardAndVersion() {
    ScriptedBackend backend;
    SettingsScreen screen(contextFor(&backend));
    QCOMPARE(labelText(&screen, "settings-backend-title"), QStringLiteral("Live service"));
    QCOMPARE(labelText(&screen, "settings-version"), QStringLiteral("Orvel 1.0.0 Beta"));
    // The literal above pins the wording; this ties the same line to the program's identity.
    QCOMPARE(labelText(&screen, "settings-version"), AppIdentity::program().versionLine());
    QVERIFY(showsText(&screen,
                      QStringLiteral("The Orvel connects to the Varnet service over one fixed, encrypted "
                                     "route. There is nothing to configure.")));
    QVERIFY(!screen.findChild<QWidget*>(QStringLiteral("fake-controls")));
  }

  void fakeControlsFollowTheStore() {
    FakeBackend backend(FakeBackend::Options{.session = &m_session, .latency = std::chrono::milliseconds(0)});
    FakeStore* store = backend.store();
    FakeDemoPanel demo(&backend);
    SettingsScreen screen(contextFor(&backend, &demo));
    screen.resize(760, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QCOMPARE(labelText(&screen, "settings-backend-title"), QStringLiteral("FAKE BACKEND — no server"));
    QVERIFY(screen.findChild<QWidget*>(QStringLiteral("fake-controls")));
    QVERIFY(showsText(&screen, QStringLiteral("Service mode normal")));

    auto* offline = screen.findChild<SwitchRow*>(QStringLiteral("fake-gateway-offline"));
    QVERIFY(!offline->value());
    // This click lands on the row's body, and the later one on its switch: the store goes from
    // false to true and back to false.
    QTest::mouseClick(offline->tile()->pressable(), Qt::LeftButton);
    QVERIFY(store->gatewayOffline());
    // The row is looked up again by name on each try, so the check does not depend on the earlier
    // pointer outliving the store change.
    QTRY_VERIFY(screen.findChild<SwitchRow*>(QStringLiteral("fake-gateway-offline"))->value());

    // The switch itself asks for its new value.
    QTest::mouseClick(screen.findChild<SwitchRow*>(QStringLiteral("fake-gateway-offline"))->toggle(),
                      Qt::LeftButton);
    QVERIFY(!store->gatewayOffline());
    QTRY_VERIFY(!screen.findChild<SwitchRow*>(QStringLiteral("fake-gateway-offline"))->value());
  }

  void focusStaysOnADemoControlAcrossAStoreChange() {
    FakeDemo demo;
    FakeDemoPanel panel(&demo.backend);
    SettingsScreen screen(AppContext{.session = &demo.session,
                                     .serviceMode = &m_mode,
                                     .backend = &demo.backend,
                                     .navigation = &m_navigation,
                                     .demo = &panel});
    screen.resize(760, 700);
    screen.show();
    // Keyboard focus needs an active window, not just an exposed one, or focusWidget() below would
    // not report the switch.
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    // A QPointer turns null when its widget is deleted, so the later checks also prove that the
    // switch and the row were not rebuilt.
    QPointer<ToggleSwitch> toggle =
        screen.findChild<SwitchRow*>(QStringLiteral("fake-gateway-offline"))->toggle();
    QPointer<QWidget> frozenRow = screen.findChild<QWidget*>(QStringLiteral("fake-frozen"));
    toggle->setFocus(Qt::TabFocusReason);

    // The switch asks the store, the store changes, and the same switch shows the new value.
    QTest::keyClick(toggle, Qt::Key_Space);
    QVERIFY(demo.store.gatewayOffline());
    QVERIFY(toggle && toggle->value());
    QCOMPARE(QApplication::focusWidget(), toggle.data());

    // Two owners freeze the service: the inert row turns over where it stands.
    QVERIFY(showsText(&screen, QStringLiteral("Service mode normal")));
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("cadmo")));
    // One owner proposes and another approves, so the sign-in has to change between the two calls;
    // the proposal's id is read only after ok().
    const auto proposal = call(demo.assurance()->freeze(QStringLiteral("drill")));
    QVERIFY(proposal.ok());
    QVERIFY(demo.signIn(QStringLiteral("demo-a"), QStringLiteral("dessa")));
    QVERIFY(call(demo.assurance()->decideOwnerProposal(QString::fromStdString(proposal.value->id()), true,
                                                       QStringLiteral("agreed")))
                .ok());
    QVERIFY(demo.store.frozen());
    QVERIFY(showsText(&screen, QStringLiteral("Service FROZEN (via owner proposal)")));
    QVERIFY(!showsText(&screen, QStringLiteral("Service mode normal")));
    // Comparing pointers, not texts, shows that the row was updated in place.
    QCOMPARE(screen.findChild<QWidget*>(QStringLiteral("fake-frozen")), frozenRow.data());
    QCOMPARE(QApplication::focusWidget(), toggle.data());
  }
};

QTEST_MAIN(SettingsScreenTest)
#include "settings_screen_test.moc"
