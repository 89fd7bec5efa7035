/*
 * Runs the device page in a real window against a live service process and checks what the user
 * sees when a write is refused as out of date. Two sessions sign in as the same user: one backs
 * the page, the other suspends the device directly through its backend. The page then tries to
 * revoke on the version it loaded earlier, shows the service's record, and takes it over only on
 * reload. The order matters: the page must have loaded before the second session writes, or there
 * is no conflict.
 */
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "activation/v1/activation.pb.h"
#include "api/activation_api.h"
#include "core/build_config.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "dev_service_console.h"
#include "dev_service_process.h"
#include "grpc/grpc_backend.h"
#include "settle.h"
#include "test_certs.h"
#include "ui/controls/button_base.h"
#include "ui/controls/pushed_page.h"
#include "ui/controls/toast_host.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/device/device_detail_screen.h"

namespace v1 = varnet::activation::v1;

namespace {

// One operator's console session against the development service.
struct Console {
  // The backend keeps a plain pointer to the session, and the session gets the backend's sign-in
  // client, so the two are tied together for the life of this object.
  explicit Console(const DevServiceProcess& service) {
    const GrpcBackend::Options options = devServiceBackendOptions(service);
    backend = std::make_unique<GrpcBackend>(&session, testcerts::pinnedAuthority(), options);
    session.setAuth(backend->auth());
  }

  // False when the login brings no value; the session then stays as it was.
  bool signIn(const QString& user) {
    const auto result = settle(backend->auth()->login(devServiceLogin(QStringLiteral("demo-b"), user)));
    if (!result.value) return false;
    session.signIn(*result.value);
    return true;
  }

  // Declared before the backend so that it is destroyed after it: the backend holds its address.
  Session session;
  std::unique_ptr<GrpcBackend> backend;
};

// Finds a visible widget by object name across the visible top-level windows, so a dialog is found
// whether it is a window of its own or a child of one. Null means not there yet, which lets
// callers poll with QTRY_VERIFY.
QWidget* shown(const QString& key) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    for (QWidget* found : top->findChildren<QWidget*>(key))
      if (found->isVisible()) return found;
  }
  return nullptr;
}

}  // namespace

// The device page against the development service, with a second session writing behind its back.
class DevServiceDetailTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // A service that fails to start ends the run here, with its log as the failure text.
    m_service = std::make_unique<DevServiceProcess>();
    QVERIFY2(m_service->waitReady(), m_service->log().constData());
  }
  void cleanupTestCase() { m_service.reset(); }

  void writeOverAnotherSessionsWriteShowsTheServicesRecord() {
    Console mine(*m_service);
    Console theirs(*m_service);
    QVERIFY(mine.signIn(QStringLiteral("anvik")));
    QVERIFY(theirs.signIn(QStringLiteral("anvik")));
    // The other session picks the device, and its version here is the baseline for both writes.
    const auto page = settle(theirs.backend->activation()->listDevices({}, {v1::DEVICE_STATUS_ACTIVE}));
    QVERIFY(page.value && !page.value->devices().empty());
    const v1::Device device = page.value->devices(0);
    const QString deviceId = QString::fromStdString(device.id());

    ServiceMode mode;
    ShellNavigation navigation(&mine.session);
    ToastHost host;
    auto* pages = new PageStack;
    pages->setHome(new QWidget);
    host.setContent(pages);
    host.resize(900, 800);
    host.show();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    DeviceDetailScreen::open(AppContext{.session = &mine.session,
                                        .serviceMode = &mode,
                                        .backend = mine.backend.get(),
                                        .navigation = &navigation,
                                        .pages = pages},
                             deviceId, QStringLiteral("Devices"));
    auto* screen = pages->top()->findChild<DeviceDetailScreen*>();
    // The page fills in asynchronously; until then it has no device to compare.
    QTRY_VERIFY_WITH_TIMEOUT(screen->device().has_value(), 10000);
    QCOMPARE(screen->device()->version(), device.version());

    // The other session suspends the device while this page still shows the version before.
    const auto suspended =
        settle(theirs.backend->activation()->suspendDevice({.deviceId = deviceId,
                                                            .expectedVersion = device.version(),
                                                            .reason = QStringLiteral("theirs"),
                                                            .idempotencyKey = {}}));
    QVERIFY(suspended.value);

    // This page's write on the old version: the service refuses it and sends its record.
    QTest::mouseClick(screen->findChild<ButtonBase*>(QStringLiteral("action-revoke")), Qt::LeftButton);
    QTRY_VERIFY(shown(QStringLiteral("dialog-confirm")));
    QTest::mouseClick(shown(QStringLiteral("dialog-confirm")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("stale-reload")), 10000);
    auto* heading = qobject_cast<QLabel*>(shown(QStringLiteral("stale-version")));
    QVERIFY(heading);
    // If suspending turned version 3 into 4, the heading reads 4 while the page's own device,
    // checked next, is still at 3.
    QCOMPARE(heading->text(), QStringLiteral("Current record (version %1)").arg(suspended.value->version()));
    QCOMPARE(screen->device()->version(), device.version());

    QTest::mouseClick(shown(QStringLiteral("stale-reload")), Qt::LeftButton);
    // Only the reload moves the page to the newer version.
    QTRY_VERIFY_WITH_TIMEOUT(screen->device()->version() == suspended.value->version(), 10000);
    QCOMPARE(screen->device()->status(), v1::DEVICE_STATUS_SUSPENDED);
    QTRY_VERIFY(!screen->isBusy());
    // Nothing of this page's write reached the device.
    const auto stored = settle(theirs.backend->activation()->getDevice(deviceId));
    // Suspended, not revoked, and at the version the other session's write produced.
    QCOMPARE(stored.value->status(), v1::DEVICE_STATUS_SUSPENDED);
    QCOMPARE(stored.value->version(), suspended.value->version());
  }

 private:
  std::unique_ptr<DevServiceProcess> m_service;
};

QTEST_MAIN(DevServiceDetailTest)
#include "dev_service_detail_test.moc"
