/*
 * Checks what a SettingsScreen shows over a live backend and over a fake one, and that clicks on
 * its offline row reach the store and come back as the row's value. The context is filled from the
 * fixture's session, mode and navigation plus each test's own backend, which is declared before
 * the screen and so outlives it.
 */
#include <QLabel>
#include <QTest>

#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "fake/fake_backend.h"
#include "fake/fake_store.h"
#include "support/scripted_backend.h"
#include "ui/controls/app_tile.h"
#include "ui/controls/pressable.h"
#include "ui/controls/switch_row.h"
#include "ui/controls/toggle_switch.h"
#include "ui/screens/settings_screen.h"

class SettingsScreenTest final : public QObject {
  Q_OBJECT

 private:
  // Comes first because m_navigation is constructed with its address; members are destroyed in
  // reverse order.
  Session m_session;
  ServiceMode m_mode;
  ShellNavigation m_navigation{&m_session};

  AppContext contextFor(Backend* backend) {
    return AppContext{
        .session = &m_session, .serviceMode = &m_mode, .backend = backend, .navigation = &m_navigation};
  }
  static QString labelText(QWidget* screen, const char* key) {
    return screen->findChild<QLabel*>(QLatin1String(key))->text();
  }
  static bool showsText(QWidget* screen, const QString& text) {
    for (QLabel* label : screen->findChildren<QLabel*>()) {
      // The whole text must match, and the label must not be hidden anywhere between itself and
      // the screen; the screen itself need not be shown.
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
    QVERIFY(showsText(&screen,
                      QStringLiteral("The Orvel connects to the Varnet service over one fixed, encrypted "
                                     "route. There is nothing to configure.")));
    QVERIFY(!screen.findChild<QWidget*>(QStringLiteral("fake-controls")));
  }

  void fakeControlsFollowTheStore() {
    // The backend alone brings the fake controls here, since the context names no demo panel.
    FakeBackend backend(FakeBackend::Options{.session = &m_session, .latency = std::chrono::milliseconds(0)});
    FakeStore* store = backend.store();
    SettingsScreen screen(contextFor(&backend));
    screen.resize(760, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QCOMPARE(labelText(&screen, "settings-backend-title"), QStringLiteral("FAKE BACKEND — no server"));
    QVERIFY(screen.findChild<QWidget*>(QStringLiteral("fake-controls")));
    QVERIFY(showsText(&screen, QStringLiteral("Service mode normal")));

    auto* offline = screen.findChild<SwitchRow*>(QStringLiteral("fake-gateway-offline"));
    QVERIFY(!offline->value());
    QTest::mouseClick(offline->tile()->pressable(), Qt::LeftButton);
    // Checked without waiting: the click has to change the store before it returns, while the row
    // may follow on a later turn of the event loop.
    QVERIFY(store->gatewayOffline());
    QTRY_VERIFY(screen.findChild<SwitchRow*>(QStringLiteral("fake-gateway-offline"))->value());

    // The switch itself asks for its new value.
    QTest::mouseClick(screen.findChild<SwitchRow*>(QStringLiteral("fake-gateway-offline"))->toggle(),
                      Qt::LeftButton);
    // The second click undoes the first, so both ways of pressing the row are covered.
    QVERIFY(!store->gatewayOffline());
    QTRY_VERIFY(!screen.findChild<SwitchRow*>(QStringLiteral("fake-gateway-offline"))->value());
  }
};

// Supplies main() with a QApplication; the moc include must follow the class because Q_OBJECT is
// used in a source file.
QTEST_MAIN(SettingsScreenTest)
#include "settings_screen_test.moc"
