#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <grpc/grpc.h>

#include "activation/v1/activation.pb.h"
#include "api/activation_api.h"
#include "api/device_watch.h"
#include "core/build_config.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "dev_service_console.h"
#include "dev_service_process.h"
#include "grpc/device_watch_reader.h"
#include "grpc/grpc_backend.h"
#include "settle.h"
#include "test_certs.h"
#include "ui/controls/secondary_button.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/controlled_backend.h"
#include "ui/screens/devices/device_list_model.h"
#include "ui/screens/devices/device_watch_loop.h"
#include "ui/screens/devices/devices_screen.h"
#include "ui/screens/devices/live_chip.h"

namespace v1 = varnet::activation::v1;

namespace {

// One signed-in console session against the service.
struct Console {
  explicit Console(DevServiceProcess& service) {
    const GrpcBackend::Options options = devServiceBackendOptions(service);
    backend = std::make_unique<GrpcBackend>(&session, testcerts::pinnedAuthority(), options);
    auth = std::make_unique<CountingAuth>(backend->auth());
    session.setAuth(auth.get());
    // Tried until it lands: the service may be reopening its port.
    signInWhenReady(session, *auth, QStringLiteral("demo-b"), QStringLiteral("anvik"));
  }

  // A write that the service may refuse while its port is being reopened: tried until it lands.
  bool suspend(const v1::Device& device, bool resume = false) {
    for (QDeadlineTimer limit(15'000); !limit.hasExpired(); QTest::qWait(100)) {
      const auto current = settle(backend->activation()->getDevice(QString::fromStdString(device.id())));
      if (!current.value) continue;
      const DeviceWriteArgs args{.deviceId = QString::fromStdString(device.id()),
                                 .expectedVersion = current.value->version(),
                                 .reason = QStringLiteral("integration"),
                                 .idempotencyKey = {}};
      const auto done = settle(resume ? backend->activation()->resumeDevice(args)
                                      : backend->activation()->suspendDevice(args));
      if (done.value) return true;
    }
    return false;
  }

  Session session;
  std::unique_ptr<GrpcBackend> backend;
  std::unique_ptr<CountingAuth> auth;
};

// The devices screen of one console, seen through the test's decorator.
struct ScreenRig {
  explicit ScreenRig(DevServiceProcess& service) : console(service), controlled(console.backend.get()) {
    screen = std::make_unique<DevicesScreen>(AppContext{.session = &console.session,
                                                        .serviceMode = &mode,
                                                        .backend = &controlled,
                                                        .navigation = &navigation,
                                                        .pages = &pages});
    screen->resize(1000, 800);
    screen->show();
  }
  QString live() const {
    return screen->findChild<LiveChip*>(QStringLiteral("devices-live"))->options().label;
  }
  ControlledActivation& api() { return controlled.activationApi; }
  const v1::Device* row(int i) const { return screen->model()->deviceAt(i); }

  Console console;
  ControlledBackend controlled;
  ServiceMode mode;
  ShellNavigation navigation{&console.session};
  PageStack pages;
  std::unique_ptr<DevicesScreen> screen;
};

// Every seq the service keeps for the operator, read by a watch of its own from the start and
// still growing while the service goes on.
struct History {
  explicit History(Console& console) : watch(console.backend->activation()->watchDevices(0)) {
    QObject::connect(watch.get(), &DeviceWatch::received, watch.get(),
                     [this](const v1::DeviceEvent& event) { seqs.push_back(event.seq()); });
  }
  std::unique_ptr<DeviceWatch> watch;
  std::vector<qint64> seqs;
};

}  // namespace

class DevicesScreenIntegrationTest final : public QObject {
  Q_OBJECT

 private slots:
  // gRPC stays up for the whole run: shutting it down between tests, while the callback threads of a
  // just-cancelled stream still run, corrupts its memory.
  void initTestCase() { grpc_init(); }
  void cleanupTestCase() {
    QTRY_COMPARE(DeviceWatchReader::openCount(), 0);
    grpc_shutdown();
  }
  void init() {
    m_service = std::make_unique<DevServiceProcess>();
    QVERIFY2(m_service->waitReady(), m_service->log().constData());
  }
  void cleanup() {
    // The screens' streams are cancelled; gRPC finishes them on its own threads.
    QTRY_COMPARE(DeviceWatchReader::openCount(), 0);
    m_service.reset();
  }

  void pagesLoadMoreAndAnotherSessionsWrite() {
    ScreenRig rig(*m_service);
    QVERIFY(rig.console.session.isSignedIn());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.screen->isLoading(), 10'000);
    QCOMPARE(rig.screen->model()->shownCount(), 25);
    QVERIFY(rig.screen->hasMore());

    auto* more = rig.screen->findChild<SecondaryButton*>(QStringLiteral("devices-more"));
    rig.screen->findChild<QAbstractItemView*>(QStringLiteral("devices-list"))->scrollToBottom();
    QTRY_VERIFY(more->isVisible());
    QTest::mouseClick(more, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.screen->isLoading(), 10'000);
    QVERIFY(rig.screen->model()->shownCount() > 25);
    const size_t pages = rig.api().pageRequests.size();
    QCOMPARE(pages, size_t(2));

    // Another console suspends the fifth row; the open list shows it without asking for a page.
    Console other(*m_service);
    const v1::Device target = *rig.row(4);
    QCOMPARE(target.status(), v1::DEVICE_STATUS_ACTIVE);
    QVERIFY(other.suspend(target));
    const QString id = QString::fromStdString(target.id());
    QTRY_VERIFY_WITH_TIMEOUT(rig.screen->model()->device(id)->status() == v1::DEVICE_STATUS_SUSPENDED,
                             10'000);
    QCOMPARE(rig.live(), QStringLiteral("LIVE"));
    QCOMPARE(rig.api().pageRequests.size(), pages);
  }

  void restartShowsOfflineThenLiveWithNoLostOrRepeatedEvent() {
    ScreenRig rig(*m_service);
    Console other(*m_service);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.screen->isLoading(), 10'000);
    const v1::Device first = *rig.row(0);
    const v1::Device second = *rig.row(1);
    QVERIFY(other.suspend(first));
    QTRY_COMPARE_WITH_TIMEOUT(rig.live(), QStringLiteral("LIVE"), 10'000);

    m_service->restart();
    QTRY_COMPARE_WITH_TIMEOUT(rig.live(), QStringLiteral("offline"), 10'000);
    // Written while the screen is away, by a console that connects afresh; the resumed watch must
    // bring it.
    Console late(*m_service);
    QVERIFY(late.suspend(second));
    QTRY_COMPARE_WITH_TIMEOUT(rig.live(), QStringLiteral("LIVE"), 15'000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.screen->model()->device(QString::fromStdString(second.id()))->status() ==
                                 v1::DEVICE_STATUS_SUSPENDED,
                             10'000);
    QVERIFY(other.suspend(first, true));
    QTRY_VERIFY_WITH_TIMEOUT(
        rig.screen->model()->device(QString::fromStdString(first.id()))->status() == v1::DEVICE_STATUS_ACTIVE,
        10'000);
    QVERIFY(rig.api().watchCount() >= 2);

    History history(other);
    QTRY_COMPARE_WITH_TIMEOUT(rig.api().seqsSeen, history.seqs, 10'000);
    QCOMPARE(rig.screen->watchLoop()->eventCount(), qint64(history.seqs.size()));
  }

  void expiredTokenEndsTheWatchWithOneRefreshAndResume() {
    ScreenRig rig(*m_service);
    Console other(*m_service);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.screen->isLoading(), 10'000);
    const v1::Device target = *rig.row(2);
    QVERIFY(other.suspend(target));
    QTRY_COMPARE_WITH_TIMEOUT(rig.live(), QStringLiteral("LIVE"), 10'000);
    QCOMPARE(rig.console.auth->refreshes, 0);

    // The service's clock passes the screen's token's life; the next event ends its stream.
    m_service->advanceClock(16 * 60);
    QVERIFY(other.suspend(target, true));
    QTRY_COMPARE_WITH_TIMEOUT(rig.console.auth->refreshes, 1, 10'000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.api().watchCount() == 2 && rig.live() == QStringLiteral("LIVE"), 15'000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.screen->model()->device(QString::fromStdString(target.id()))->status() ==
                                 v1::DEVICE_STATUS_ACTIVE,
                             10'000);
    QCOMPARE(rig.console.auth->refreshes, 1);
    History history(other);
    QTRY_COMPARE_WITH_TIMEOUT(rig.api().seqsSeen, history.seqs, 10'000);
  }

  void accountFilterReachesTheService() {
    ScreenRig rig(*m_service);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.screen->isLoading(), 10'000);
    const QString account = QString::fromStdString(rig.row(3)->account_id());
    const auto direct = settle(rig.console.backend->activation()->listDevices({}, {}, account));
    QVERIFY(direct.value);
    QVERIFY(direct.value->devices_size() > 0);
    QVERIFY(direct.value->devices_size() < rig.screen->model()->shownCount());

    auto* field = rig.screen->findChild<QLineEdit*>(QStringLiteral("devices-account"));
    QTest::keyClicks(field, account);
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.screen->isLoading(), 10'000);
    QCOMPARE(rig.api().pageRequests.back().accountId, account);
    QCOMPARE(rig.screen->model()->shownCount(), direct.value->devices_size());
    for (int row = 0; row < rig.screen->model()->shownCount(); ++row)
      QCOMPARE(QString::fromStdString(rig.row(row)->account_id()), account);
  }

 private:
  std::unique_ptr<DevServiceProcess> m_service;
};

QTEST_MAIN(DevicesScreenIntegrationTest)
#include "devices_screen_integration_test.moc"
