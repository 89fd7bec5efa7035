/*
 * Runs the whole devices screen against an in-memory demo service and checks its list, filters,
 * live watch, painting and keyboard handling. Each test builds a Rig, which signs in and puts
 * controlled wrappers between the screen and the demo backend; through them the test holds or
 * refuses pages, sends watch events and ends streams. Pages and events meet in the screen's list
 * model, while the watch loop counts events, remembers where to resume and plans reconnects.
 * Answers and stream ends arrive through the event loop, so the tests mostly poll for a state
 * before they compare.
 */
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "fake/fake_demo.h"
#include "support/counting_delegate.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_palette.h"
#include "ui/controls/pushed_page.h"
#include "ui/controls/secondary_button.h"
#include "ui/controls/segments.h"
#include "ui/controls/styled_label.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/controlled_backend.h"
#include "ui/screens/device/device_detail_screen.h"
#include "ui/screens/devices/device_list_model.h"
#include "ui/screens/devices/device_list_view.h"
#include "ui/screens/devices/device_row_delegate.h"
#include "ui/screens/devices/device_watch_loop.h"
#include "ui/screens/devices/devices_screen.h"
#include "ui/screens/devices/live_chip.h"
#include "ui/shell/shell.h"

namespace pb = varnet::activation::v1;
using namespace std::chrono_literals;

namespace {

// A small world of the test's own: devices d01…dNN of demo-b, each a day newer than the one before,
// so the service lists the last one first. Every third device's account is "ACC-SHARED".
SmallWorld worldOf(int count, const std::function<void(SmallWorld::Device&)>& adjust = {}) {
  SmallWorld world = FakeDemo::smallWorld();
  for (int i = 1; i <= count; ++i) {
    // Pads the number to two digits, so 7 becomes "d07".
    SmallWorld::Device spec{.id = QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0'))};
    if (i % 3 == 0) spec.account = QStringLiteral("ACC-SHARED");
    // Runs after the defaults are set, so a test can override any of them, the shared account
    // included.
    if (adjust) adjust(spec);
    world.device(spec);
  }
  return world;
}

// Makes the device an event carries. Its default version 5 is above the 1 that listed devices
// have, and its account "ACC-" plus id never equals "ACC-SHARED". Such a device exists in the
// event alone; the demo store does not learn of it.
pb::Device deviceOf(const QString& id, pb::DeviceStatus status, qint64 version = 5,
                    const QString& label = {}) {
  pb::Device d;
  d.set_id(id.toStdString());
  d.set_operator_id("demo-b");
  d.set_account_id(("ACC-" + id).toStdString());
  d.set_label((label.isEmpty() ? QStringLiteral("Room of ") + id : label).toStdString());
  d.set_base_package("base.family");
  d.set_status(status);
  d.set_version(version);
  return d;
}

// One screen over the demo store, with the test's hand on pages, watches and refreshes.
struct Rig {
  // The demo comes up first because both wrappers are built on its backend. After setAuth the
  // session refreshes its token through the controlled auth, which counts refreshes and can refuse
  // them. Page holding has to be set before open(), since the screen asks for its first page as
  // soon as it opens.
  explicit Rig(SmallWorld world, bool holdPages = false)
      : demo(std::move(world)), backend(&demo.backend), auth(demo.backend.auth()) {
    demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik"));
    demo.session.setAuth(&auth);
    backend.activationApi.holdPages = holdPages;
  }

  // Hands out plain pointers to the Rig's own members, so whatever is built from this context has
  // to go before the Rig does.
  AppContext context() {
    return AppContext{.session = &demo.session,
                      .serviceMode = &mode,
                      .backend = &backend,
                      .navigation = &navigation,
                      .pages = &pages};
  }
  // Makes a fresh screen on each call; a second call replaces the first screen, along with its
  // model and watch loop. The window is activated because several tests depend on keyboard focus.
  DevicesScreen* open(QSize size = {1000, 800}) {
    screen = std::make_unique<DevicesScreen>(context());
    screen->resize(size);
    screen->show();
    screen->activateWindow();
    (void)QTest::qWaitForWindowActive(screen.get());
    return screen.get();
  }
  ControlledActivation& api() { return backend.activationApi; }
  // Belongs to the current screen: null-dereferences before open(), and pointers taken from it end
  // with the next open().
  DeviceListModel* model() const { return screen->model(); }
  DeviceWatchLoop* loop() const { return screen->watchLoop(); }
  // The rows on screen, top first.
  QStringList rows() const {
    // Goes by shown rows, so devices hidden by the search are left out although the model still
    // holds them.
    QStringList ids;
    for (int row = 0; row < model()->shownCount(); ++row) ids.append(model()->idAt(row));
    return ids;
  }
  // Finds a widget of the screen by object name, or null when there is none of that name and type.
  template <typename T = QWidget>
  T* key(const char* name) const {
    return screen->findChild<T*>(QLatin1String(name));
  }
  // Asks whether the widget would be visible given a visible screen, so a window that is covered
  // or not yet mapped does not matter. A widget that does not exist counts as not shown.
  bool shows(const char* name) const {
    QWidget* widget = key(name);
    return widget && widget->isVisibleTo(screen.get());
  }
  QString liveLabel() const { return key<LiveChip>("devices-live")->options().label; }
  // The list as it paints now, and as a delegate that has kept nothing would paint it.
  QImage listPixels() const { return key<DeviceListView>("devices-list")->viewport()->grab().toImage(); }
  // Gives the reference picture for the tests on kept drawings: a new delegate has nothing stored,
  // so it has to lay out and draw each row from the current data.
  QImage listPaintedAfresh() const {
    auto* list = key<DeviceListView>("devices-list");
    DeviceRowDelegate fresh(list);
    // The fresh delegate has to be told the width and the wide or narrow form, or the two pictures
    // would differ for a reason of their own.
    fresh.setGeometry(list->viewport()->width(), screen->delegate()->isWide());
    list->setItemDelegate(&fresh);
    const QImage pixels = listPixels();
    // A view does not own its delegate. The screen's own one must be back before the local one is
    // destroyed, or the view would keep a dangling pointer.
    list->setItemDelegate(screen->delegate());
    return pixels;
  }

  // The order of these members matters: the wrappers and the navigation are built from demo, and
  // screen comes last so that it is destroyed first, while all it points to is still alive.
  FakeDemo demo;
  ControlledBackend backend;
  ControlledAuth auth;
  ServiceMode mode;
  ShellNavigation navigation{&demo.session};
  PageStack pages;
  std::unique_ptr<DevicesScreen> screen;
};

}  // namespace

// Each test slot builds its own Rig, so devices, requests and events do not carry over from one
// test to the next.
class DevicesScreenTest final : public QObject {
  Q_OBJECT

 private slots:
  void firstPageListsAndEndsWithTheCount();
  void loadMoreAppendsTheNextPage();
  void mergeCases_data();
  void mergeCases();
  void eventForADeviceOnALaterPageKeepsItsPlaceAtTheTop();
  void eventsNeverResetTheModel();
  void reconnectWaitsGrowAndStartOverAfterAnEvent();
  void watchResumesAfterTheLastEventAndIsLiveOnceOpen();
  void mergedEventCountsEveryEventItStandsFor();
  void unauthenticatedEndForcesOneRefresh_data();
  void unauthenticatedEndForcesOneRefresh();
  void signingOutLeavesNothingArmed();
  void leavingDevicesWithAReconnectPendingLeavesNoTimer();
  void lateAnswerOfTheOldFilterWasAppended();
  void loadFailureShowsTheErrorPaneOnlyWhenEmpty();
  void retryThatFailsAgainOutlivesItsOwnClick();
  void searchNarrowsLoadedRowsAndRechecksEvents();
  void accountFilterReachesTheServiceAndEvents();
  void chipsTrailFromAWideWindowAndWrapBelowIt();
  void chipHintShowsOnHover();
  void keptRowTextsFollowAWatchEvent_data();
  void keptRowTextsFollowAWatchEvent();
  void keptRowTextsFollowTheWidth_data();
  void keptRowTextsFollowTheWidth();
  void keptCardsFollowThePalette();
  void smallScrollPaintsOnlyTheRowsItUncovers();
  void reloadKeyStartsOverOnlyWhenIdle();
  void clickOrReturnOpensTheRowOnce();
  void focusedRowThatLeavesPassesItsPlaceOn_data();
  void focusedRowThatLeavesPassesItsPlaceOn();
};

// Three devices fit on one page, so the footer shows the count and offers no further page. The
// opening filter sends neither statuses nor an account, and the first watch asks for events from
// 0.
void DevicesScreenTest::firstPageListsAndEndsWithTheCount() {
  Rig rig(worldOf(3));
  rig.open();
  QTRY_VERIFY(!rig.screen->isLoading());
  QCOMPARE(rig.rows(), (QStringList{"d03", "d02", "d01"}));
  QVERIFY(rig.shows("devices-list"));
  QVERIFY(!rig.shows("devices-more"));
  QVERIFY(rig.shows("devices-count"));
  QCOMPARE(rig.key<QLabel>("devices-count")->text(), QStringLiteral("3 device(s)"));
  QCOMPARE(rig.api().pageRequests.size(), size_t(1));
  QCOMPARE(rig.api().pageRequests[0].statuses, QList<pb::DeviceStatus>());
  QCOMPARE(rig.api().pageRequests[0].accountId, QString());
  QCOMPARE(rig.api().watchFromSeqs, std::vector<qint64>{0});
}

// Holds both pages to look at the states in between. Pages have 25 devices, so 30 devices come as
// 25 and then 5.
void DevicesScreenTest::loadMoreAppendsTheNextPage() {
  Rig rig(worldOf(30), true);
  rig.open();
  QVERIFY(rig.shows("devices-loading"));
  rig.api().release(0);
  QTRY_COMPARE(rig.model()->shownCount(), 25);
  auto* more = rig.key<SecondaryButton>("devices-more");
  QVERIFY(more && more->isVisibleTo(rig.screen.get()));
  QCOMPARE(more->label(), QStringLiteral("Load more"));

  // The button is below the last row, so the list has to be scrolled down before it can be
  // clicked.
  rig.screen->findChild<DeviceListView*>(QStringLiteral("devices-list"))->scrollToBottom();
  QTRY_VERIFY(more->isVisible());
  QTest::mouseClick(more, Qt::LeftButton);
  QCOMPARE(more->label(), QStringLiteral("Loading…"));
  QVERIFY(!more->isEnabled());
  // A second press while the page is on its way asks for nothing more.
  QTest::mouseClick(more, Qt::LeftButton);
  QCOMPARE(rig.api().pageRequests.size(), size_t(2));
  // A non-empty token is what makes the second request continue the first and not start over.
  QVERIFY(!rig.api().pageRequests[1].pageToken.isEmpty());

  rig.api().release(1);
  QTRY_COMPARE(rig.model()->shownCount(), 30);
  QCOMPARE(rig.rows().first(), QStringLiteral("d30"));
  QCOMPARE(rig.rows().last(), QStringLiteral("d01"));
  QVERIFY(rig.shows("devices-count"));
  QCOMPARE(rig.key<QLabel>("devices-count")->text(), QStringLiteral("30 device(s)"));
}

// Each row sends one event into a list of d01 to d03 and names the outcome: changed in place, put
// first, taken out or ignored. The decision rests on the filter and on whether the device is
// listed, not on the version.
void DevicesScreenTest::mergeCases_data() {
  QTest::addColumn<int>("filterSegment");  // index in the filter: 0 Current, 1 Active, 2 Suspended
  QTest::addColumn<QString>("id");
  QTest::addColumn<int>("status");
  QTest::addColumn<qint64>("version");
  QTest::addColumn<QStringList>("rows");
  QTest::addColumn<qint64>("versionShown");  // of the event's device afterwards; -1 when not listed

  const QStringList all{"d03", "d02", "d01"};
  // The listed copy has version 1 and the event has 0, and the event still wins: whatever arrives
  // last is taken.
  QTest::newRow("listed, lower version: takes the copy")
      << 0 << "d02" << int(pb::DEVICE_STATUS_SUSPENDED) << qint64(0) << all << qint64(0);
  QTest::newRow("listed, newer: takes the copy in place")
      << 0 << "d02" << int(pb::DEVICE_STATUS_ACTIVE) << qint64(9) << all << qint64(9);
  QTest::newRow("not listed, matching: goes first")
      << 0 << "n01" << int(pb::DEVICE_STATUS_DORMANT) << qint64(2) << QStringList{"n01", "d03", "d02", "d01"}
      << qint64(2);
  QTest::newRow("Current: removed takes the row out")
      << 0 << "d02" << int(pb::DEVICE_STATUS_REMOVED) << qint64(9) << QStringList{"d03", "d01"} << qint64(-1);
  QTest::newRow("Current: revoked takes the row out")
      << 0 << "d03" << int(pb::DEVICE_STATUS_REVOKED) << qint64(9) << QStringList{"d02", "d01"} << qint64(-1);
  QTest::newRow("Current: revoked and not listed is ignored")
      << 0 << "n01" << int(pb::DEVICE_STATUS_REVOKED) << qint64(9) << all << qint64(-1);
  QTest::newRow("Active: suspended takes the row out")
      << 1 << "d01" << int(pb::DEVICE_STATUS_SUSPENDED) << qint64(9) << QStringList{"d03", "d02"}
      << qint64(-1);
  // All three devices are active, so this list is empty before the event.
  QTest::newRow("Suspended: a suspension comes in first")
      << 2 << "d01" << int(pb::DEVICE_STATUS_SUSPENDED) << qint64(9) << QStringList{"d01"} << qint64(9);
  QTest::newRow("Suspended: an active device stays out")
      << 2 << "d02" << int(pb::DEVICE_STATUS_ACTIVE) << qint64(9) << QStringList{} << qint64(-1);
}

void DevicesScreenTest::mergeCases() {
  QFETCH(int, filterSegment);
  QFETCH(QString, id);
  QFETCH(int, status);
  QFETCH(qint64, version);
  QFETCH(QStringList, rows);
  QFETCH(qint64, versionShown);

  Rig rig(worldOf(3));
  rig.open();
  QTRY_VERIFY(!rig.screen->isLoading());
  // Segment 0 is the one chosen at the start; any other choice loads the list again, which has to
  // finish before the event is sent.
  if (filterSegment != 0) {
    rig.key<Segments>("devices-filter")->choose(filterSegment);
    QTRY_VERIFY(!rig.screen->isLoading());
  }
  // Attached after the filter change, so that a reset caused by the change is not counted against
  // the event.
  QSignalSpy resets(rig.model(), &QAbstractItemModel::modelReset);
  rig.api().sendEvent(1, deviceOf(id, pb::DeviceStatus(status), version));
  // The loop also counts events the list ignores, so this wait works even for rows where nothing
  // on screen changes.
  QTRY_COMPARE(rig.loop()->eventCount(), qint64(1));
  QCOMPARE(rig.rows(), rows);
  const pb::Device* shown = rig.model()->device(id);
  // A device that is not listed gives a null pointer, which is written as -1 to match the table.
  QCOMPARE(shown ? shown->version() : qint64(-1), versionShown);
  QCOMPARE(resets.count(), 0);
  // The empty message has to be there exactly when no row is, so it must also go away when an
  // event brings in the first row.
  QCOMPARE(rig.screen->isVisible() && rig.shows("devices-empty"), rows.isEmpty());
}

// The first page has d30 down to d06, and d02 would come with the second. Its event puts it on top
// as a 26th row; the page then adds the four others to reach 30 and must neither repeat d02 nor
// move it.
void DevicesScreenTest::eventForADeviceOnALaterPageKeepsItsPlaceAtTheTop() {
  Rig rig(worldOf(30));
  rig.open();
  QTRY_COMPARE(rig.model()->shownCount(), 25);
  // d02 is on the second page; an event brings it in before that page does.
  rig.api().sendEvent(1, deviceOf(QStringLiteral("d02"), pb::DEVICE_STATUS_ACTIVE, 7));
  QTRY_COMPARE(rig.rows().first(), QStringLiteral("d02"));
  QCOMPARE(rig.model()->device(QStringLiteral("d02"))->version(), qint64(7));

  rig.screen->load();
  // No further page is left once the last five devices have been merged.
  QTRY_VERIFY(!rig.screen->hasMore());
  QCOMPARE(rig.model()->shownCount(), 30);
  QCOMPARE(rig.rows().first(), QStringLiteral("d02"));
  QCOMPARE(rig.rows().count(QStringLiteral("d02")), 1);
  // The page's copy, whatever its version.
  QCOMPARE(rig.model()->device(QStringLiteral("d02"))->version(), qint64(1));
}

// A reset would cost the view its scroll position and current row, so events have to come through
// as single inserts, removals and changes.
void DevicesScreenTest::eventsNeverResetTheModel() {
  Rig rig(worldOf(6));
  rig.open();
  QTRY_VERIFY(!rig.screen->isLoading());
  // Checks the model's signals and indexes against Qt's rules on each change, and reports a breach
  // as a test failure.
  QAbstractItemModelTester tester(rig.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  QSignalSpy resets(rig.model(), &QAbstractItemModel::modelReset);
  QSignalSpy inserted(rig.model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(rig.model(), &QAbstractItemModel::rowsRemoved);
  qint64 seq = 0;
  rig.api().sendEvent(++seq, deviceOf(QStringLiteral("n01"), pb::DEVICE_STATUS_ACTIVE));
  rig.api().sendEvent(++seq, deviceOf(QStringLiteral("d03"), pb::DEVICE_STATUS_REVOKED));
  rig.api().sendEvent(++seq, deviceOf(QStringLiteral("d05"), pb::DEVICE_STATUS_SUSPENDED));
  rig.api().sendEvent(++seq, deviceOf(QStringLiteral("n02"), pb::DEVICE_STATUS_ACTIVE));
  rig.api().sendEvent(++seq, deviceOf(QStringLiteral("n01"), pb::DEVICE_STATUS_REMOVED));
  QTRY_COMPARE(rig.loop()->eventCount(), seq);
  // n01 comes in first, d03 leaves, d05 changes where it is, n02 comes in first, then n01 leaves
  // again. That makes two inserts (n01, n02) and two removals (d03, n01).
  QCOMPARE(rig.rows(), (QStringList{"n02", "d06", "d05", "d04", "d02", "d01"}));
  QCOMPARE(resets.count(), 0);
  QCOMPARE(inserted.count(), 2);
  QCOMPARE(removed.count(), 2);
}

// Ends the stream again and again without an event in between. The wait grows from 1 to 30 seconds
// and stays there, which the repeated last entry checks.
void DevicesScreenTest::reconnectWaitsGrowAndStartOverAfterAnEvent() {
  Rig rig(worldOf(2));
  rig.open();
  QTRY_VERIFY(!rig.screen->isLoading());
  const std::vector<std::chrono::milliseconds> waits{1s, 2s, 4s, 8s, 15s, 30s, 30s};
  for (size_t i = 0; i < waits.size(); ++i) {
    rig.api().endWatch(ApiException(ApiException::kUnavailable, QStringLiteral("gone")));
    QTRY_VERIFY(rig.loop()->pendingReconnect().has_value());
    QCOMPARE(*rig.loop()->pendingReconnect(), waits[i]);
    QCOMPARE(rig.liveLabel(), QStringLiteral("offline"));
    // Skips the wait so the test need not sleep, and leaves the growth as it is: the next end
    // still gets the next longer wait.
    rig.loop()->reconnectNow();
    QVERIFY(!rig.loop()->pendingReconnect());
    // The first watch was opened with the screen, so after the first reconnect (i = 0) there are
    // two.
    QCOMPARE(rig.api().watchCount(), int(i) + 2);
  }
  // One event proves the connection works, so the next end waits 1 second again and not 30.
  rig.api().sendEvent(1, deviceOf(QStringLiteral("d01"), pb::DEVICE_STATUS_ACTIVE));
  QTRY_COMPARE(rig.liveLabel(), QStringLiteral("LIVE"));
  // Completion ends a stream as a failure does.
  rig.api().endWatch();
  QTRY_VERIFY(rig.loop()->pendingReconnect().has_value());
  QCOMPARE(*rig.loop()->pendingReconnect(), 1000ms);
}

// A live source that lagged hands over a device's newest event in place of older ones.
void DevicesScreenTest::mergedEventCountsEveryEventItStandsFor() {
  Rig rig(worldOf(2));
  rig.open();
  // The stream must be open and d01 listed before the batch is handed over, as the checks after it
  // do not poll.
  QTRY_COMPARE(rig.liveLabel(), QStringLiteral("LIVE"));
  QTRY_VERIFY(!rig.screen->isLoading());
  pb::DeviceEvent event;
  event.set_seq(44);
  *event.mutable_device() = deviceOf(QStringLiteral("d01"), pb::DEVICE_STATUS_SUSPENDED);
  std::vector<DeviceWatch::Item> batch;
  // One item that stands for three events: the count goes up by 3, while the resume point becomes
  // the item's own number, 44.
  batch.emplace_back(DeviceWatch::Event(event, 3));
  rig.api().lastWatch()->handOver(std::move(batch));
  QCOMPARE(rig.loop()->eventCount(), qint64(3));
  QCOMPARE(rig.loop()->fromSeq(), qint64(44));
  QCOMPARE(rig.key<LiveChip>("devices-live")->options().hint,
           QStringLiteral("live updates connected (3 events)"));
  QCOMPARE(rig.screen->model()->device(QStringLiteral("d01"))->status(), pb::DEVICE_STATUS_SUSPENDED);
}

// Follows one watch through open, events, loss and reconnect, and checks that chip, hint, count
// and resume point agree at each stage.
void DevicesScreenTest::watchResumesAfterTheLastEventAndIsLiveOnceOpen() {
  Rig rig(worldOf(2));
  rig.open();
  // Open, with no event yet: live, counting from 0.
  QTRY_COMPARE(rig.liveLabel(), QStringLiteral("LIVE"));
  QCOMPARE(rig.key<LiveChip>("devices-live")->options().hint,
           QStringLiteral("live updates connected (0 events)"));
  QCOMPARE(rig.loop()->eventCount(), qint64(0));
  // Proves that the live state came from the stream being open and not from an event that slipped
  // in.
  QVERIFY(rig.api().seen.seqs.empty());
  QTRY_VERIFY(!rig.screen->isLoading());
  rig.api().sendEvent(41, deviceOf(QStringLiteral("d01"), pb::DEVICE_STATUS_ACTIVE));
  rig.api().sendEvent(42, deviceOf(QStringLiteral("d02"), pb::DEVICE_STATUS_ACTIVE));
  QTRY_COMPARE(rig.key<LiveChip>("devices-live")->options().hint,
               QStringLiteral("live updates connected (2 events)"));
  QCOMPARE(rig.liveLabel(), QStringLiteral("LIVE"));
  QCOMPARE(rig.key<LiveChip>("devices-live")->options().tone, QStringLiteral("good"));

  rig.api().endWatch(ApiException(ApiException::kUnavailable, QStringLiteral("gone")));
  QTRY_COMPARE(rig.liveLabel(), QStringLiteral("offline"));
  QCOMPARE(rig.key<LiveChip>("devices-live")->options().hint,
           QStringLiteral("live updates disconnected; reconnecting"));
  rig.loop()->reconnectNow();
  // The second watch starts from 42, the last event seen, so nothing is missed or delivered twice
  // across the gap.
  QCOMPARE(rig.api().watchFromSeqs, (std::vector<qint64>{0, 42}));
  // Open again: live before any new event, the count kept.
  QTRY_COMPARE(rig.liveLabel(), QStringLiteral("LIVE"));
  QCOMPARE(rig.key<LiveChip>("devices-live")->options().hint,
           QStringLiteral("live updates connected (2 events)"));
  rig.api().sendEvent(43, deviceOf(QStringLiteral("d01"), pb::DEVICE_STATUS_ACTIVE));
  QTRY_COMPARE(rig.loop()->eventCount(), qint64(3));

  // A screen made afresh starts over from the beginning.
  rig.open();
  QCOMPARE(rig.api().watchFromSeqs.back(), qint64(0));
}

// Covers the three outcomes of the refresh. A refusal as unauthenticated ends the session, and
// then there must be no reconnect; any other failure may pass, so the session stays and the loop
// tries again.
void DevicesScreenTest::unauthenticatedEndForcesOneRefresh_data() {
  QTest::addColumn<int>("refreshRefusal");  // 0: the refresh succeeds
  QTest::addColumn<bool>("signedInAfter");
  QTest::addColumn<bool>("reconnects");
  QTest::newRow("refreshed") << 0 << true << true;
  QTest::newRow("refresh refused: signed out, nothing armed")
      << int(ApiException::kUnauthenticated) << false << false;
  QTest::newRow("refresh failed otherwise: reconnects") << int(ApiException::kUnavailable) << true << true;
}

void DevicesScreenTest::unauthenticatedEndForcesOneRefresh() {
  QFETCH(int, refreshRefusal);
  QFETCH(bool, signedInAfter);
  QFETCH(bool, reconnects);
  Rig rig(worldOf(2));
  rig.open();
  QTRY_VERIFY(!rig.screen->isLoading());
  if (refreshRefusal) rig.auth.refuseRefresh = ApiException(refreshRefusal, QStringLiteral("no"));
  // Kept to show further down that a successful refresh really changed the token.
  const QString before = rig.demo.session.state()->accessToken;

  rig.api().endWatch(ApiException(ApiException::kUnauthenticated, QStringLiteral("token expired")));
  QTRY_COMPARE(rig.auth.refreshes, 1);
  QTRY_COMPARE(rig.demo.session.isSignedIn(), signedInAfter);
  QTRY_COMPARE(rig.loop()->pendingReconnect().has_value(), reconnects);
  if (reconnects) {
    QCOMPARE(*rig.loop()->pendingReconnect(), 1000ms);
    // The new watch must open without another refresh; the last line checks that the total is
    // still one.
    rig.loop()->reconnectNow();
    QCOMPARE(rig.api().watchCount(), 2);
  }
  if (refreshRefusal == 0) QVERIFY(rig.demo.session.state()->accessToken != before);
  QCOMPARE(rig.auth.refreshes, 1);
}

// Takes three moments at which a sign-out can meet the watch: with a reconnect pending, with a
// stream open, and with a stream whose end is delivered during the sign-out itself.
void DevicesScreenTest::signingOutLeavesNothingArmed() {
  Rig rig(worldOf(2));
  rig.open();
  QTRY_VERIFY(!rig.screen->isLoading());
  rig.api().endWatch(ApiException(ApiException::kUnavailable, QStringLiteral("gone")));
  QTRY_VERIFY(rig.loop()->pendingReconnect().has_value());
  rig.demo.session.signOut();
  // Checked without polling, since the reconnect has to be gone by the time signOut() returns.
  QVERIFY(!rig.loop()->pendingReconnect());
  QVERIFY(!rig.loop()->isWatching());

  // A watch started while nobody is signed in opens nothing.
  Rig other(worldOf(2));
  other.open();
  QTRY_VERIFY(!other.screen->isLoading());
  // Becomes null when the watch is deleted, which tells a destroyed stream from one that is merely
  // ignored.
  QPointer<DeviceWatch> watch = other.api().lastWatch();
  other.demo.session.signOut();
  QVERIFY(!watch);
  other.loop()->startWatch();
  // Still the one watch opened with the screen, so startWatch() asked the service for nothing.
  QCOMPARE(other.api().watchCount(), 1);
  QVERIFY(!other.loop()->pendingReconnect());

  // A stream whose end is delivered once the session is signed out, before the loop has heard of
  // the sign-out (another listener turns the event loop first), arms nothing.
  Rig late(worldOf(2));
  bool armedAfterSignOut = false;
  // Declared after the Rig and used as the connection's context: it is destroyed first, so the
  // lambda cannot run while the Rig is being taken down.
  QObject listener;
  // Connected before the screen exists. Qt calls slots in the order they were connected, so this
  // one runs ahead of whatever the screen and its loop connect to the same signal.
  connect(&late.demo.session, &Session::changed, &listener, [&late, &armedAfterSignOut] {
    if (late.demo.session.isSignedIn() || !late.screen) return;
    late.api().endWatch(ApiException(ApiException::kUnavailable, QStringLiteral("signed out")));
    // Delivers the end of the stream right here, inside the sign-out signal and before the loop's
    // own turn.
    QCoreApplication::processEvents();
    armedAfterSignOut = late.loop()->pendingReconnect().has_value();
  });
  late.open();
  QTRY_VERIFY(!late.screen->isLoading());
  QVERIFY(late.loop()->isWatching());
  late.demo.session.signOut();
  QVERIFY2(!armedAfterSignOut, "a stream that ended after the sign-out armed a reconnect");
  QVERIFY(!late.loop()->pendingReconnect());
}

// Uses a whole Shell, because it is the change of section that destroys the screen. Rig::screen
// stays empty here, so the screen and its loop are looked up through the shell.
void DevicesScreenTest::leavingDevicesWithAReconnectPendingLeavesNoTimer() {
  Rig rig(worldOf(2));
  Shell shell(rig.context());
  shell.resize(1000, 700);
  shell.show();
  rig.navigation.select(QStringLiteral("devices"));
  QTRY_VERIFY(shell.currentScreen() && shell.currentScreen()->findChild<DevicesScreen*>());
  QPointer<DevicesScreen> screen = shell.currentScreen()->findChild<DevicesScreen*>();
  QPointer<DeviceWatch> watch = rig.api().lastWatch();
  QVERIFY(watch);
  rig.api().endWatch(ApiException(ApiException::kUnavailable, QStringLiteral("gone")));
  QTRY_VERIFY(screen->watchLoop()->pendingReconnect().has_value());
  const QList<QTimer*> timers = screen->findChildren<QTimer*>();
  // The loop's timer has no name to find it by, so it is recognised as the active timer with the
  // first reconnect wait of 1000 ms.
  QPointer<QTimer> armed;
  for (QTimer* timer : timers)
    if (timer->isActive() && timer->intervalAsDuration() == 1000ms) armed = timer;
  QVERIFY(armed);

  rig.navigation.select(QStringLiteral("settings"));
  QTRY_VERIFY(!screen);
  // Timer and watch have to go together with the screen; one left behind could open a stream for a
  // page nobody sees.
  QVERIFY(!armed);
  QVERIFY(!watch);
  QCOMPARE(rig.api().watchCount(), 1);
}

// Answers are released out of step with the filter. Request 0 is the first page, 1 the second page
// of the old filter, kept back, and 2 the first page of the new one.
void DevicesScreenTest::lateAnswerOfTheOldFilterWasAppended() {
  Rig rig(worldOf(30,
                  [](SmallWorld::Device& d) {
                    if (d.id == QStringLiteral("d05")) d.status = pb::DEVICE_STATUS_SUSPENDED;
                  }),
          true);
  rig.open();
  rig.api().release(0);
  QTRY_COMPARE(rig.model()->shownCount(), 25);
  rig.screen->load();  // "Load more", held
  QVERIFY(rig.screen->isLoading());

  rig.key<Segments>("devices-filter")->choose(2);  // Suspended
  // Emptied at once, the activity indicator while the first page of the new filter loads.
  QCOMPARE(rig.model()->deviceCount(), 0);
  QVERIFY(rig.shows("devices-loading"));
  QCOMPARE(rig.api().pageRequests.size(), size_t(3));
  QCOMPARE(rig.api().pageRequests[2].statuses, QList<pb::DeviceStatus>{pb::DEVICE_STATUS_SUSPENDED});
  QVERIFY(rig.api().pageRequests[2].pageToken.isEmpty());

  // The old filter's second page arrives late: dropped whole.
  rig.api().release(1);
  // Waits for the late answer to be delivered; without this the next checks would hold simply
  // because nothing had arrived yet.
  QTRY_COMPARE(rig.api().answered, 2);
  QCOMPARE(rig.model()->deviceCount(), 0);
  QVERIFY(rig.screen->isLoading());
  QVERIFY(rig.shows("devices-loading"));

  rig.api().release(2);
  QTRY_VERIFY(!rig.screen->isLoading());
  // d05 is the one suspended device, so a row of the old page among the results would show up
  // here.
  QCOMPARE(rig.rows(), QStringList{"d05"});
  QVERIFY(!rig.screen->hasMore());
  QCOMPARE(rig.key<QLabel>("devices-count")->text(), QStringLiteral("1 device(s)"));
}

// The error pane takes the place of an empty list alone. Once rows are there, a failed page must
// leave them be.
void DevicesScreenTest::loadFailureShowsTheErrorPaneOnlyWhenEmpty() {
  Rig rig(worldOf(30));
  // Set before open(), so that the very first page fails.
  rig.api().refusePages = ApiException(ApiException::kUnavailable, QStringLiteral("service down"));
  rig.open();
  QTRY_VERIFY(rig.shows("error-pane"));
  rig.api().refusePages.reset();
  QTest::mouseClick(rig.key("error-retry"), Qt::LeftButton);
  QTRY_COMPARE(rig.model()->shownCount(), 25);
  QVERIFY(rig.shows("devices-list"));

  // With rows listed a failed page changes nothing on screen.
  rig.api().refusePages = ApiException(ApiException::kUnavailable, QStringLiteral("service down"));
  rig.screen->load();
  QTRY_VERIFY(!rig.screen->isLoading());
  QCOMPARE(rig.model()->shownCount(), 25);
  QVERIFY(rig.shows("devices-list"));
  QVERIFY(!rig.shows("error-pane"));
  // The button goes back to its first label, so the same page can be asked for again.
  QCOMPARE(rig.key<SecondaryButton>("devices-more")->label(), QStringLiteral("Load more"));

  // A filter with no devices at all.
  rig.api().refusePages.reset();
  // No device in this world is dormant, so the answer succeeds with no rows, which has to look
  // different from a failure.
  rig.key<Segments>("devices-filter")->choose(3);  // Dormant
  QTRY_VERIFY(rig.shows("devices-empty"));
  QCOMPARE(rig.key<QLabel>("devices-empty")->text(), QStringLiteral("No devices match this filter."));
}

// The retry fails as well, so the pane is replaced by a new one while the click on the old button
// is still being handled.
void DevicesScreenTest::retryThatFailsAgainOutlivesItsOwnClick() {
  Rig rig(worldOf(3));
  rig.api().refusePages = ApiException(ApiException::kUnavailable, QStringLiteral("service down"));
  rig.open();
  QTRY_VERIFY(rig.shows("error-pane"));
  // Guarded pointers, because the old pane and its button are expected to be deleted during the
  // test.
  QPointer<QWidget> pane = rig.key("error-pane");
  QPointer<QWidget> retry = rig.key("error-retry");
  QTest::mouseClick(retry, Qt::LeftButton);
  QCOMPARE(rig.api().pageRequests.size(), size_t(2));
  // Still there when its click returns: deleted inside it, the button would go on in freed memory.
  QVERIFY(retry);
  // The old pane goes later, from the event loop; the checks that follow look at the new one made
  // for the second failure.
  QTRY_VERIFY(!pane);
  QTRY_VERIFY(!rig.screen->isLoading());
  QVERIFY(rig.shows("error-pane"));
  QVERIFY(rig.key("error-pane") != nullptr);
}

// The search works on the devices already loaded and sends no request. It ignores case and looks
// at ids and labels, so "D1" finds d10, d11 and d12.
void DevicesScreenTest::searchNarrowsLoadedRowsAndRechecksEvents() {
  Rig rig(worldOf(12));
  rig.open();
  QTRY_VERIFY(!rig.screen->isLoading());
  auto* search = rig.key<QLineEdit>("devices-search");
  // Ctrl+F pressed in the list moves the focus to the search field.
  QTest::keyClick(rig.key("devices-list"), Qt::Key_F, Qt::ControlModifier);
  QTRY_VERIFY(search->hasFocus());
  QTest::keyClicks(search, QStringLiteral("D1"));
  QCOMPARE(rig.rows(), (QStringList{"d12", "d11", "d10"}));
  QCOMPARE(rig.key<QLabel>("devices-search-count")->text(), QStringLiteral("3 match(es)"));
  QCOMPARE(rig.api().pageRequests.size(), size_t(1));
  // The footer still counts the devices loaded.
  QCOMPARE(rig.key<QLabel>("devices-count")->text(), QStringLiteral("12 device(s)"));

  // Labels count too; events are checked against the search as they come.
  rig.api().sendEvent(
      1, deviceOf(QStringLiteral("d04"), pb::DEVICE_STATUS_ACTIVE, 2, QStringLiteral("Lobby D1")));
  rig.api().sendEvent(2,
                      deviceOf(QStringLiteral("d11"), pb::DEVICE_STATUS_ACTIVE, 2, QStringLiteral("Hall")));
  rig.api().sendEvent(3, deviceOf(QStringLiteral("n01"), pb::DEVICE_STATUS_ACTIVE, 2, QStringLiteral("Bar")));
  rig.api().sendEvent(4,
                      deviceOf(QStringLiteral("d10"), pb::DEVICE_STATUS_ACTIVE, 2, QStringLiteral("Hall")));
  QTRY_COMPARE(rig.loop()->eventCount(), qint64(4));
  // d04 now matches by its new label and appears at its old place. d11 and d10 lose nothing, as
  // their ids still match, and n01 matches in neither and stays hidden.
  QCOMPARE(rig.rows(), (QStringList{"d12", "d11", "d10", "d04"}));
  QCOMPARE(rig.key<QLabel>("devices-search-count")->text(), QStringLiteral("4 match(es)"));
  rig.api().sendEvent(5, deviceOf(QStringLiteral("d12"), pb::DEVICE_STATUS_REVOKED));
  QTRY_COMPARE(rig.rows(), (QStringList{"d11", "d10", "d04"}));

  QTest::keyClick(search, Qt::Key_Escape);
  QCOMPARE(search->text(), QString());
  QVERIFY(!rig.shows("devices-search-count"));
  // Twelve were loaded, n01 came in and d12 was revoked, so there are twelve again. n01 was put
  // first while hidden and is seen there now.
  QCOMPARE(rig.model()->shownCount(), 12);
  QCOMPARE(rig.rows().first(), QStringLiteral("n01"));
}

// Unlike the search, the account goes to the service with the request, and it is applied when
// Return is pressed. Every third of the twelve devices has the shared account.
void DevicesScreenTest::accountFilterReachesTheServiceAndEvents() {
  Rig rig(worldOf(12));
  rig.open();
  QTRY_VERIFY(!rig.screen->isLoading());
  auto* account = rig.key<QLineEdit>("devices-account");
  QCOMPARE(account->placeholderText(), QStringLiteral("All accounts"));
  QTest::keyClicks(account, QStringLiteral("ACC-SHARED"));
  QTest::keyClick(account, Qt::Key_Return);
  QTRY_VERIFY(!rig.screen->isLoading());
  QCOMPARE(rig.api().pageRequests.back().accountId, QStringLiteral("ACC-SHARED"));
  QCOMPARE(rig.rows(), (QStringList{"d12", "d09", "d06", "d03"}));

  pb::Device elsewhere = deviceOf(QStringLiteral("n01"), pb::DEVICE_STATUS_ACTIVE);
  pb::Device shared = deviceOf(QStringLiteral("n02"), pb::DEVICE_STATUS_ACTIVE);
  shared.set_account_id("ACC-SHARED");
  pb::Device moved = deviceOf(QStringLiteral("d09"), pb::DEVICE_STATUS_ACTIVE);
  rig.api().sendEvent(1, elsewhere);
  rig.api().sendEvent(2, shared);
  rig.api().sendEvent(3, moved);
  QTRY_COMPARE(rig.loop()->eventCount(), qint64(3));
  // n01 has another account and is ignored, n02 shares it and goes first, and d09 has moved to
  // another account and therefore leaves.
  QCOMPARE(rig.rows(), (QStringList{"n02", "d12", "d06", "d03"}));

  account->clear();
  QTest::keyClick(account, Qt::Key_Return);
  QTRY_VERIFY(!rig.screen->isLoading());
  QCOMPARE(rig.api().pageRequests.back().accountId, QString());
  // The new load comes from the store, which still has its own twelve devices, without the ones
  // that existed only in events.
  QCOMPARE(rig.model()->shownCount(), 12);
}

// Checks the geometry of a row at three widths: chips beside the title when wide, between title
// and subtitle when narrow, and over several lines when very narrow.
void DevicesScreenTest::chipsTrailFromAWideWindowAndWrapBelowIt() {
  Rig rig(worldOf(2, [](SmallWorld::Device& d) {
    d.push = pb::PUSH_STATE_PENDING;
    d.addons = {QStringLiteral("sports"), QStringLiteral("movies")};
  }));
  auto* screen = rig.open({1000, 700});
  QTRY_VERIFY(!rig.screen->isLoading());
  auto* list = rig.key<DeviceListView>("devices-list");
  const pb::Device device = *rig.model()->deviceAt(0);

  // Resizes, waits until the size has arrived and lets the pending layout run before it measures;
  // a layout taken earlier would still be the one for the old width.
  const auto layoutAt = [&](int width) -> DeviceRowDelegate::RowLayout {
    screen->resize(width, 700);
    (void)QTest::qWaitFor([&] { return screen->width() == width; });
    QApplication::processEvents();
    return rig.screen->delegate()->layoutRow(list->visualRect(rig.model()->index(0)), device);
  };
  const DeviceRowDelegate::RowLayout wide = layoutAt(1000);
  QVERIFY(rig.screen->delegate()->isWide());
  QCOMPARE(wide.chips.size(), 4);
  // Trailing, right-aligned before the chevron, beside the title.
  QCOMPARE(wide.chips.last().rect.right() + 1 + 12, wide.chevron.left());
  QVERIFY(wide.chips.first().rect.left() >= wide.chevron.left() - 12 - DeviceRowDelegate::kChipAreaWidth);
  QVERIFY(wide.chips.first().rect.left() > wide.title.right());
  const int wideHeight = list->visualRect(rig.model()->index(0)).height();

  const DeviceRowDelegate::RowLayout narrow = layoutAt(899);
  QVERIFY(!rig.screen->delegate()->isWide());
  for (const auto& chip : narrow.chips) {
    // The strict comparisons rule out any overlap with the title above or the subtitle below.
    QVERIFY(chip.rect.top() > narrow.title.bottom());
    QVERIFY(chip.rect.bottom() < narrow.subtitle.top());
  }
  QCOMPARE(narrow.chips.first().rect.left(), narrow.title.left());
  QVERIFY(list->visualRect(rig.model()->index(0)).height() > wideHeight);

  // At 400 wide the chips take more lines, and every row still has room for them.
  const DeviceRowDelegate::RowLayout small = layoutAt(400);
  const QRect item = list->visualRect(rig.model()->index(0));
  QVERIFY(small.chips.last().rect.top() > small.chips.first().rect.top());
  for (const auto& chip : small.chips) QVERIFY(item.contains(chip.rect));
  QVERIFY(small.subtitle.bottom() <= item.bottom());
  // Both rows have the same height, so the height grows for the whole list and not for the first
  // row alone.
  QCOMPARE(list->visualRect(rig.model()->index(1)).height(), item.height());
}

// Sends the tooltip event to the viewport by hand, so no real pointer or delay is involved. The
// row layout uses the same viewport coordinates as the event.
void DevicesScreenTest::chipHintShowsOnHover() {
  Rig rig(worldOf(1, [](SmallWorld::Device& d) { d.push = pb::PUSH_STATE_PENDING; }));
  rig.open({1000, 700});
  QTRY_VERIFY(!rig.screen->isLoading());
  auto* list = rig.key<DeviceListView>("devices-list");
  const QRect item = list->visualRect(rig.model()->index(0));
  const DeviceRowDelegate::RowLayout row = rig.screen->delegate()->layoutRow(item, *rig.model()->deviceAt(0));
  const DeviceRowDelegate::Chip& push = row.chips[2];
  // Makes sure that the chip at this index is the push chip before its hint is used for the
  // comparison.
  QVERIFY(push.options.hint.startsWith(QStringLiteral("push pending, 1 attempt(s)")));
  const QPoint at = push.rect.center();
  QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
  QApplication::sendEvent(list->viewport(), &help);
  QTRY_COMPARE(QToolTip::text(), push.options.hint);

  // Off the chips there is no hint.
  const QPoint title = row.title.center();
  QHelpEvent off(QEvent::ToolTip, title, list->viewport()->mapToGlobal(title));
  QApplication::sendEvent(list->viewport(), &off);
  // A tooltip may be cleared or just hidden, and either one counts as gone.
  QTRY_VERIFY(QToolTip::text().isEmpty() || !QToolTip::isVisible());
}

// Each row changes one thing about d03 and repeats the rest. The new label has as many characters
// as the old, so the change cannot be told from the length.
void DevicesScreenTest::keptRowTextsFollowAWatchEvent_data() {
  QTest::addColumn<QString>("label");
  QTest::addColumn<QString>("account");
  QTest::addColumn<int>("status");
  QTest::newRow("label, same length") << "Hall of d03"
                                      << "ACC-d03" << int(pb::DEVICE_STATUS_ACTIVE);
  QTest::newRow("account, in the subtitle") << "Room of d03"
                                            << "ACC-OTHER" << int(pb::DEVICE_STATUS_ACTIVE);
  QTest::newRow("status, a chip") << "Room of d03"
                                  << "ACC-d03" << int(pb::DEVICE_STATUS_SUSPENDED);
}

// The list keeps each row's texts laid out; a row that an event changes paints what it now holds.
void DevicesScreenTest::keptRowTextsFollowAWatchEvent() {
  QFETCH(QString, label);
  QFETCH(QString, account);
  QFETCH(int, status);
  Rig rig(worldOf(3));
  rig.open({1000, 700});
  QTRY_VERIFY(!rig.screen->isLoading());
  const QImage before = rig.listPixels();
  // A check of the method itself: before any event, the kept drawing and the fresh one have to be
  // equal.
  QCOMPARE(before, rig.listPaintedAfresh());

  // A copy of the first row's device, d03, so the picture can change only through the three fields
  // set below.
  pb::Device changed = *rig.model()->deviceAt(0);
  changed.set_label(label.toStdString());
  changed.set_account_id(account.toStdString());
  changed.set_status(pb::DeviceStatus(status));
  rig.api().sendEvent(1, changed);
  QTRY_COMPARE(rig.loop()->eventCount(), qint64(1));
  QCOMPARE(rig.model()->deviceAt(0)->label(), label.toStdString());
  const QImage after = rig.listPixels();
  // The event must be visible at all; the comparison after it would also hold if neither picture
  // had changed.
  QVERIFY(after != before);
  QCOMPARE(after, rig.listPaintedAfresh());
}

// Goes both ways, within the wide form and across the change of form, as a text cut for one width
// could be too long or needlessly short at another.
void DevicesScreenTest::keptRowTextsFollowTheWidth_data() {
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::newRow("wide, narrower") << 1400 << 1000;
  QTest::newRow("wide, wider") << 1000 << 1400;
  QTest::newRow("wide to narrow") << 1000 << 600;
  QTest::newRow("narrow to wide") << 600 << 1000;
}

// A label cut to fit one width is cut again for another.
void DevicesScreenTest::keptRowTextsFollowTheWidth() {
  QFETCH(int, from);
  QFETCH(int, to);
  SmallWorld world = worldOf(2);
  // Set in the world before the Rig takes it over, so the long label comes with the first page.
  // d02 is the newest of two, which puts it in the top row.
  world.world.devices[QStringLiteral("d02")].set_label(
      "The long room at the back of the house, past the kitchen and the stairs to the cellar");
  Rig rig(std::move(world));
  auto* screen = rig.open({from, 700});
  QTRY_VERIFY(!rig.screen->isLoading());
  const auto paintedAt = [&](int width) {
    screen->resize(width, 700);
    (void)QTest::qWaitFor([&] { return screen->width() == width; });
    QApplication::processEvents();
    return rig.listPixels();
  };
  // Painting at the first width makes the delegate keep texts cut for it; the second picture then
  // shows whether they are reused wrongly.
  const QImage first = paintedAt(from);
  QCOMPARE(first, rig.listPaintedAfresh());
  const QImage second = paintedAt(to);
  QCOMPARE(second, rig.listPaintedAfresh());
}

// Cards and chips are copied from drawn ones; after a change of appearance they are the new ones.
void DevicesScreenTest::keptCardsFollowThePalette() {
  Rig rig(worldOf(3, [](SmallWorld::Device& d) { d.push = pb::PUSH_STATE_FAILED; }));
  rig.open({1000, 700});
  QTRY_VERIFY(!rig.screen->isLoading());
  const QImage light = rig.listPixels();
  rig.screen->setPalette(AppPalette::dark());
  QApplication::processEvents();
  const QImage dark = rig.listPixels();
  QVERIFY(dark != light);
  QCOMPARE(dark, rig.listPaintedAfresh());
  // The card as the dark palette has it, where no text or chip is.
  auto* list = rig.key<DeviceListView>("devices-list");
  // The card is inset by 4 pixels at the top and bottom of its row. The point taken next is in the
  // middle across and 6 pixels below the card's upper edge.
  const QRect card = list->visualRect(rig.model()->index(0)).adjusted(0, 4, 0, -4);
  QCOMPARE(dark.pixel(card.center().x(), card.top() + 6), AppColors::of(list).card.rgba());
}

// A scroll moves the rows already painted and paints the ones it brings in, rather than the whole
// list (and the page under it) again.
void DevicesScreenTest::smallScrollPaintsOnlyTheRowsItUncovers() {
  if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
    QSKIP("The offscreen platform paints a scrolled widget whole; this runs on X (devices_scroll_test).");
  Rig rig(worldOf(30));
  rig.open({1000, 700});
  QTRY_COMPARE(rig.model()->shownCount(), 25);
  auto* list = rig.key<DeviceListView>("devices-list");
  QWidget* viewport = list->viewport();
  // Counts the rows that touch the viewport, which is the least a full paint has to draw.
  int shownRows = 0;
  for (int row = 0; row < rig.model()->shownCount(); ++row)
    shownRows += list->visualRect(rig.model()->index(row)).intersects(viewport->rect()) ? 1 : 0;
  QVERIFY(shownRows >= 6);
  // Stands in front of the list's own delegate and counts the rows painted through it.
  CountingDelegate counting(list->itemDelegate());
  // A new delegate lays the list out again, and paints it all.
  list->setItemDelegate(&counting);
  QTRY_VERIFY(counting.painted >= shownRows);

  // The pointer away from the list, so that no row's hover changes as the rows move under it.
  QCursor::setPos(rig.screen->mapToGlobal(QPoint(4, 4)));
  QApplication::processEvents();
  counting.painted = 0;
  // A fifth of a wheel notch, as a fine-grained wheel sends it.
  const QPoint at = viewport->rect().center();
  QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -24), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  QTRY_VERIFY(list->verticalScrollBar()->value() > 0);
  QTRY_VERIFY(counting.painted > 0);
  QApplication::processEvents();
  const int moved = list->verticalScrollBar()->value();
  // The scroll has to be small compared with the viewport, or painting few rows would prove
  // nothing.
  QVERIFY(moved < viewport->height() / 4);
  // Counts the rows in the strip the scroll brought into view. With a viewport 600 high and a
  // scroll of 10, that strip is y 590 to 599.
  int uncovered = 0;
  for (int row = 0; row < rig.model()->shownCount(); ++row)
    uncovered += list->visualRect(rig.model()->index(row))
                         .intersects(QRect(0, viewport->height() - moved, viewport->width(), moved))
                     ? 1
                     : 0;
  QVERIFY(counting.painted <= uncovered);
  // The counting delegate is a local variable, so the list must have its own delegate back before
  // this method ends.
  list->setItemDelegate(rig.screen->delegate());
}

// F5 while a page is on its way is ignored; once idle, it empties the list and asks for the first
// page again, without a token.
void DevicesScreenTest::reloadKeyStartsOverOnlyWhenIdle() {
  Rig rig(worldOf(3), true);
  rig.open();
  auto* list = rig.key("devices-list");
  QTest::keyClick(list, Qt::Key_F5);
  QCOMPARE(rig.api().pageRequests.size(), size_t(1));
  rig.api().release(0);
  QTRY_VERIFY(!rig.screen->isLoading());
  rig.api().sendEvent(1, deviceOf(QStringLiteral("n01"), pb::DEVICE_STATUS_ACTIVE));
  QTRY_COMPARE(rig.model()->shownCount(), 4);

  QTest::keyClick(list, Qt::Key_F5);
  QCOMPARE(rig.api().pageRequests.size(), size_t(2));
  QVERIFY(rig.api().pageRequests[1].pageToken.isEmpty());
  QCOMPARE(rig.model()->deviceCount(), 0);
  rig.api().release(1);
  // n01 was known from an event alone, so the reload drops it.
  QTRY_COMPARE(rig.rows(), (QStringList{"d03", "d02", "d01"}));
  // The watch was left alone.
  QCOMPARE(rig.api().watchCount(), 1);
}

// Opening has to happen once per gesture, whether a double click or Return, and coming back must
// find the list as it was.
void DevicesScreenTest::clickOrReturnOpensTheRowOnce() {
  Rig rig(worldOf(3));
  rig.open();
  QTRY_VERIFY(!rig.screen->isLoading());
  auto* list = rig.key<DeviceListView>("devices-list");
  const QPoint second = list->visualRect(rig.model()->index(1)).center();
  QSignalSpy opened(list, &DeviceListView::openRequested);
  // The two clicks of a double click.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second);
  QCOMPARE(opened.count(), 1);
  QTRY_COMPARE(rig.pages.depth(), 1);
  // A second page pushed late would show up after this, which is why the depth is compared again.
  QCoreApplication::processEvents();
  QCOMPARE(rig.pages.depth(), 1);
  QVERIFY(rig.pages.top()->findChild<QWidget*>(QStringLiteral("device-detail")) ||
          rig.pages.top()->findChild<DeviceDetailScreen*>());

  rig.pages.back();
  QTRY_COMPARE(rig.pages.depth(), 0);
  list->setFocus();
  list->setCurrentIndex(rig.model()->index(2));
  QTest::keyClick(list, Qt::Key_Return);
  QTRY_COMPARE(rig.pages.depth(), 1);
  // The list beneath was not reloaded.
  QCOMPARE(rig.api().pageRequests.size(), size_t(1));
}

// The keyboard's row leaves the list (the watch reports the device removed): the next row becomes
// the current one, or the one before when it was the last, and Return opens it; with no row left,
// the page's first control takes the focus.
void DevicesScreenTest::focusedRowThatLeavesPassesItsPlaceOn_data() {
  // The row that leaves is in the middle, at the end, or the only one. With the newest first, d01
  // is the last row and the one after d02.
  QTest::addColumn<int>("devices");
  QTest::addColumn<QString>("leaving");
  QTest::addColumn<QString>("currentAfter");  // empty: the page's first control (reload) has the focus
  QTest::newRow("a middle row: the next") << 3 << "d02"
                                          << "d01";
  QTest::newRow("the last row: the one before") << 3 << "d01"
                                                << "d02";
  QTest::newRow("the only row: the first control") << 1 << "d01"
                                                   << "";
}

void DevicesScreenTest::focusedRowThatLeavesPassesItsPlaceOn() {
  QFETCH(int, devices);
  QFETCH(QString, leaving);
  QFETCH(QString, currentAfter);
  Rig rig(worldOf(devices));
  rig.open();
  QTRY_VERIFY(!rig.screen->isLoading());
  // The stream has to be open before the event is sent to it.
  QTRY_VERIFY(rig.loop()->isLive());
  auto* list = rig.key<DeviceListView>("devices-list");
  list->setFocus(Qt::TabFocusReason);
  QTest::keyClick(list, Qt::Key_Home);
  // Steps down from the top until the leaving device is current. The count limits the loop, so a
  // device that is never reached fails the check below and does not hang the test.
  for (int i = 0; i < devices && rig.model()->idAt(list->currentIndex().row()) != leaving; ++i)
    QTest::keyClick(list, Qt::Key_Down);
  QCOMPARE(rig.model()->idAt(list->currentIndex().row()), leaving);

  rig.api().sendEvent(1, deviceOf(leaving, pb::DEVICE_STATUS_REMOVED, 9));
  QTRY_COMPARE(rig.loop()->eventCount(), qint64(1));
  QVERIFY(!rig.rows().contains(leaving));
  // Read once the event has been counted, without polling, so the focus has to be passed on as
  // part of handling the event.
  QWidget* focus = QApplication::focusWidget();
  QVERIFY(focus);
  if (currentAfter.isEmpty()) {
    // The page's first control, in its title.
    QCOMPARE(focus, rig.key("devices-reload"));
    return;
  }
  QCOMPARE(focus, list);
  QCOMPARE(rig.model()->idAt(list->currentIndex().row()), currentAfter);
  // The new current row must be usable and not just marked: Return has to open a page from it.
  QTest::keyClick(list, Qt::Key_Return);
  QTRY_COMPARE(rig.pages.depth(), 1);
}

// Creates the QApplication the widgets need before it runs the slots.
QTEST_MAIN(DevicesScreenTest)
#include "devices_screen_test.moc"
