#include <chrono>
#include <set>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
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
#include "devices_screen_rig.h"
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

using namespace devices_rig;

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
    // One request for the first page and one for the click. The count is kept to show below that
    // the suspended row arrived without a third.
    const size_t pages = rig.api().pageRequests.size();
    QCOMPARE(pages, size_t(2));

    // Another console suspends the fifth row; the open list shows it without asking for a page.
    Console other(*m_service);
    // Copied, because the pointer leads into the model, which changes as events arrive.
    const v1::Device target = *rig.row(4);
    QCOMPARE(target.status(), v1::DEVICE_STATUS_ACTIVE);
    QVERIFY(other.suspend(target));
    const QString id = QString::fromStdString(target.id());
    // Looked up by id, not by row, so a change in the order wouldn't matter.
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
    QTRY_VERIFY_WITH_TIMEOUT(rig.api().seen.sameInEffect(history.seen), 10'000);
    QVERIFY(rig.api().seen.increasing());
    QCOMPARE(rig.screen->watchLoop()->eventCount(), history.seen.events);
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
    QTRY_VERIFY_WITH_TIMEOUT(rig.api().seen.sameInEffect(history.seen), 10'000);
    QVERIFY(rig.api().seen.increasing());
  }

  // A quiet service: nothing is written, yet its headers confirm the stream at once.
  void quietWatchIsLiveFromTheServicesHeaders() {
    ScreenRig rig(*m_service);
    QTRY_COMPARE_WITH_TIMEOUT(rig.live(), QStringLiteral("LIVE"), 10'000);
    QCOMPARE(rig.chip().hint, QStringLiteral("live updates connected (0 events)"));
    QCOMPARE(rig.screen->watchLoop()->eventCount(), qint64(0));
    QVERIFY(rig.api().seen.seqs.empty());
    QCOMPARE(rig.api().watchCount(), 1);
  }

  // A service that stops answering while its connection stays open: the keepalive's unanswered ping
  // ends the watch, and the screen reconnects when the service goes on.
  void hungServiceTurnsTheChipOfflineAndBackWithNoLostOrRepeatedRow() {
    using namespace std::chrono_literals;
    const UpdateChannel::Keepalive keepalive{.time = 1s, .timeout = 1s};
    // A service that takes pings twice as often as they come.
    m_service = std::make_unique<DevServiceProcess>(
        QStringList{QStringLiteral("--min-ping-interval-ms"), QStringLiteral("500")});
    QVERIFY2(m_service->waitReady(), m_service->log().constData());
    ScreenRig rig(*m_service, keepalive);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.screen->isLoading(), 10'000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.live(), QStringLiteral("LIVE"), 10'000);
    const int rows = rig.screen->model()->shownCount();
    // Several intervals on a stream that carries nothing: the pings go on without data, and the
    // service takes them at its setting.
    QTest::qWait(int(4 * keepalive.time.count()));
    QCOMPARE(rig.live(), QStringLiteral("LIVE"));
    QCOMPARE(rig.api().watchCount(), 1);

    m_service->stopProcess();
    QElapsedTimer stopped;
    stopped.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.live(), QStringLiteral("offline"), 10'000);
    const auto noticed = std::chrono::milliseconds(stopped.elapsed());
    // The hand-off to the UI thread and the poll of the check add a little.
    QVERIFY2(noticed <= keepalive.time + keepalive.timeout + 400ms,
             qPrintable(QStringLiteral("offline after %1 ms").arg(noticed.count())));
    QCOMPARE(rig.api().endCodes.front(), int(ApiException::kUnavailable));
    // Reconnects find the service still stopped.
    QTest::qWait(3000);
    QCOMPARE(rig.live(), QStringLiteral("offline"));

    m_service->continueProcess();
    // Written before the screen's watch is back: the resumed watch must bring it, once.
    Console other(*m_service);
    const v1::Device target = *rig.row(0);
    QVERIFY(other.suspend(target));
    QTRY_COMPARE_WITH_TIMEOUT(rig.live(), QStringLiteral("LIVE"), 30'000);
    const QString id = QString::fromStdString(target.id());
    QTRY_VERIFY_WITH_TIMEOUT(rig.screen->model()->device(id)->status() == v1::DEVICE_STATUS_SUSPENDED,
                             10'000);
    History history(other);
    QTRY_VERIFY_WITH_TIMEOUT(rig.api().seen.sameInEffect(history.seen), 10'000);
    QVERIFY(rig.api().seen.increasing());
    QCOMPARE(rig.screen->model()->shownCount(), rows);
    std::set<QString> ids;
    for (int row = 0; row < rows; ++row) ids.insert(rig.screen->model()->idAt(row));
    QCOMPARE(int(ids.size()), rows);
  }

  void accountFilterReachesTheService() {
    ScreenRig rig(*m_service);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.screen->isLoading(), 10'000);
    const QString account = QString::fromStdString(rig.row(3)->account_id());
    // Asked past the decorator, so it isn't among the recorded page requests. It gives the number
    // of rows to expect.
    const auto direct = settle(rig.console.backend->activation()->listDevices({}, {}, account));
    QVERIFY(direct.value);
    QVERIFY(direct.value->devices_size() > 0);
    // Fewer than the unfiltered list, or the test could pass without any filtering.
    QVERIFY(direct.value->devices_size() < rig.screen->model()->shownCount());

    auto* field = rig.screen->findChild<QLineEdit*>(QStringLiteral("devices-account"));
    QTest::keyClicks(field, account);
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.screen->isLoading(), 10'000);
    // Shows that the filter went out with the request; the row checks below then show that the
    // answer was filtered.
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
