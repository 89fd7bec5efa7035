/*
 * Tests the pairings page: the countdown of a pairing, the tiles that show it, silent reloads, the
 * passing of the keyboard focus and the timers' end. Most tests use a rig with a scripted service
 * and a clock that is a plain variable, so time moves when the test changes it and not by waiting.
 * The page has two timers, a tick that redraws against the clock and a refresh that loads the list
 * again. They are set to an hour when a test wants them quiet and to a millisecond or two when it
 * wants them to act.
 */
#include <QApplication>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>

#include "core/api_exception.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "fake/fake_demo.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_palette.h"
#include "ui/controls/button_base.h"
#include "ui/controls/focus_ring.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/large_title.h"
#include "ui/controls/pressable.h"
#include "ui/controls/progress_ring.h"
#include "ui/controls/pushed_page.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/toast_host.h"
#include "ui/controls/tone_chip.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/activate/activate_screen.h"
#include "ui/screens/common/error_pane.h"
#include "ui/screens/pairings/pairing_countdown.h"
#include "ui/screens/pairings/pairing_tile.h"
#include "ui/screens/pairings/pairings_screen.h"
#include "ui/screens/scripted_activation.h"
#include "ui/shell/shell.h"
#include "ui/shell/shell_destination.h"

namespace pb = varnet::activation::v1;
using namespace std::chrono_literals;

namespace {

// A fixed start in UTC makes each remaining time and fraction below exact, whatever the machine's
// clock or time zone.
QDateTime start() {
  return QDateTime::fromString(QStringLiteral("2026-03-02T10:00:00Z"), Qt::ISODate);
}

// Splits the milliseconds into whole seconds and the rest as nanoseconds: a time 1500 ms after a
// full second gives 1 second more and 500,000,000 nanos. The test times lie after the epoch, so
// the remainder is never negative, as a Timestamp requires.
google::protobuf::Timestamp ts(const QDateTime& time) {
  google::protobuf::Timestamp out;
  out.set_seconds(time.toMSecsSinceEpoch() / 1000);
  out.set_nanos(int(time.toMSecsSinceEpoch() % 1000) * 1'000'000);
  return out;
}

// An empty completedBy leaves the pairing pending. A device id such as "dev_9" makes it a
// completed one, whatever time it has left.
pb::PendingPairing pairing(const char* code, const QDateTime& started, const QDateTime& expires,
                           const char* completedBy = "") {
  pb::PendingPairing p;
  p.set_code(code);
  *p.mutable_started() = ts(started);
  *p.mutable_expires() = ts(expires);
  p.set_completed_device_id(completedBy);
  return p;
}

// Counts the widgets made anywhere while it lives.
class WidgetCounter final : public QObject {
 public:
  // A filter on the application object sees the events of the objects in its thread before they
  // do, so the counter need not know where a widget will be made.
  WidgetCounter() { qApp->installEventFilter(this); }
  ~WidgetCounter() override { qApp->removeEventFilter(this); }
  int made = 0;

 protected:
  // ChildAdded goes to the parent, so a widget made without a parent is not counted until it gets
  // one. The child may still be under construction at this point, which is why nothing but
  // isWidgetType() is asked of it.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType()) ++made;
    }
    // False passes the event on, so the counter watches without changing what it measures.
    return false;
  }
};

}  // namespace

class PairingsScreenTest final : public QObject {
  Q_OBJECT

  // The screen over a scripted service, on a clock the test moves.
  struct Rig {
    // The answer is stored in the backend before the screen is made, so even the first load finds
    // it. With the default intervals of an hour neither timer fires during a test. A test that
    // needs one passes a short interval.
    explicit Rig(QList<pb::PendingPairing> pairings, bool reachable = true,
                 std::chrono::milliseconds tick = 1h, std::chrono::milliseconds reload = 1h) {
      pb::ListPendingPairingsResponse answer;
      for (const pb::PendingPairing& p : pairings) *answer.add_pairings() = p;
      answer.set_gateway_reachable(reachable);
      backend.api.pairings = answer;
      backend.api.packages = {};
      pages = new PageStack;
      screen = new PairingsScreen(
          AppContext{.session = &session, .serviceMode = &mode, .backend = &backend, .pages = pages},
          PairingsScreen::Options{
              .clock = [this] { return now; }, .tickInterval = tick, .refreshInterval = reload});
      pages->setHome(screen);
      host.setContent(pages);
      host.resize(900, 900);
      host.show();
    }
    ScriptedActivation& api() { return backend.api; }
    // Runs the event loop until the first answer is in, for at most 5 seconds. The false of a
    // timeout has to be checked by the caller, as the lookups of tiles that follow need the
    // answer.
    bool waitList() {
      return QTest::qWaitFor([this] { return screen->answer().has_value(); }, 5000);
    }
    template <typename T = QWidget>
    T* key(const QString& name) const {
      return screen->findChild<T*>(name);
    }
    // Visibility is judged relative to the screen, so the result does not depend on the window
    // itself being on show. A widget that does not exist counts as not shown.
    bool shows(const QString& name) const {
      QWidget* widget = key(name);
      return widget && widget->isVisibleTo(screen);
    }

    // The clock, backend, session and mode are declared ahead of the host, so they are destroyed
    // after it and stay valid for the widgets it shows.
    QDateTime now = start();
    ScriptedActivationBackend backend;
    Session session;
    ServiceMode mode;
    ToastHost host;
    PageStack* pages;
    // Guarded, so it reads as null if the page is deleted before the rig.
    QPointer<PairingsScreen> screen;
  };

 private slots:
  // The rows fix the limits. A pairing turns urgent below two minutes, expires only once its time
  // is past, and has a fraction kept between 0 and 1.
  void countdown_data() {
    QTest::addColumn<int>("lifetimeSeconds");
    QTest::addColumn<int>("remainingMs");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("tone");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<bool>("expired");
    QTest::newRow("whole lifetime left") << 600 << 600'000 << "10:00"
                                         << "good" << 1.0 << false;
    // Exactly 120 seconds is still "good", and 120 of 600 gives the fraction 0.2.
    QTest::newRow("two minutes left: not urgent") << 600 << 120'000 << "2:00"
                                                  << "good" << 0.2 << false;
    QTest::newRow("1:59 left: urgent") << 600 << 119'000 << "1:59"
                                       << "warn" << 119.0 / 600 << false;
    // The part of a second is dropped before anything is worked out: 119.9 seconds count as 119,
    // in the label and in the fraction alike.
    QTest::newRow("1:59.9 left counts whole seconds") << 600 << 119'900 << "1:59"
                                                      << "warn" << 119.0 / 600 << false;
    QTest::newRow("zero left is not expired") << 600 << 0 << "0:00"
                                              << "warn" << 0.0 << false;
    // One millisecond separates this row from the one above: at 0 the pairing reads "0:00", at -1
    // it has expired.
    QTest::newRow("a millisecond past") << 600 << -1 << "expired"
                                        << "bad" << 0.0 << true;
    // A lifetime of zero must not be divided by. The ring stays empty while the label goes on
    // counting the 30 seconds.
    QTest::newRow("started equals expires: empty ring") << 0 << 30'000 << "0:30"
                                                        << "warn" << 0.0 << false;
    // 700 of 600 seconds would be about 1.17, so the fraction is capped at 1. The label is not
    // capped: 700 seconds read 11:40.
    QTest::newRow("clock behind the start: full ring") << 600 << 700'000 << "11:40"
                                                       << "good" << 1.0 << false;
  }
  void countdown() {
    QFETCH(int, lifetimeSeconds);
    QFETCH(int, remainingMs);
    QFETCH(QString, label);
    QFETCH(QString, tone);
    QFETCH(double, fraction);
    QFETCH(bool, expired);
    const QDateTime now = start();
    const QDateTime expires = now.addMSecs(remainingMs);
    // Both times are worked back from now. With 600 seconds of lifetime and 120 remaining, the
    // pairing expires 120 seconds ahead and started 480 seconds ago. In the row with 700 remaining
    // it starts 100 seconds in the future.
    const pb::PendingPairing p = pairing("123456", expires.addSecs(-lifetimeSeconds), expires);
    const PairingCountdown countdown = PairingCountdown::at(p, now);
    QCOMPARE(countdown.chipLabel(), label);
    QCOMPARE(countdown.chipTone(), tone);
    // QCOMPARE allows doubles a small relative error, enough for 119.0 / 600. Against 0.0 that
    // leaves no room, so an empty ring has to be exactly zero.
    QCOMPARE(countdown.fraction, fraction);
    QCOMPARE(countdown.expired, expired);

    // The tile shows the same, its ring in the danger colour exactly when urgent.
    PairingTile tile(p, [](const QString&) {});
    tile.redraw(now);
    QCOMPARE(tile.countdownChip()->label(), label);
    QCOMPARE(tile.countdownChip()->tone(), tone);
    QCOMPARE(tile.ring()->value(), fraction);
    // Urgent covers both "warn" and "bad": an expired pairing still counts as urgent.
    QCOMPARE(tile.countdown().urgent, tone != QStringLiteral("good"));
    QCOMPARE(tile.ringIcon()->glyph(), expired ? IconGlyph::Timer : IconGlyph::Tv);
  }

  void tileExpiresByTheTickAlone() {
    const QDateTime now = start();
    // The first pairing has 1.5 seconds left and the second 600. The tick is 1 ms and the reload
    // stays at an hour, so a change can only come from the tick.
    Rig rig(
        {pairing("111111", now.addSecs(-598), now.addMSecs(1500)), pairing("222222", now, now.addSecs(600))},
        true, 1ms);
    QVERIFY(rig.waitList());
    PairingTile* tile = rig.screen->tile(QStringLiteral("111111"));
    QVERIFY(tile);
    QVERIFY(!tile->isExpired());
    QCOMPARE(tile->pressable()->focusPolicy(), Qt::StrongFocus);
    QVERIFY(tile->showsChevron());

    // Two seconds on, the first pairing is half a second past its end, while the second has 598
    // seconds left.
    rig.now = rig.now.addSecs(2);
    QTRY_VERIFY(tile->isExpired());
    QCOMPARE(tile->countdownChip()->label(), QStringLiteral("expired"));
    QCOMPARE(tile->countdownChip()->tone(), QStringLiteral("bad"));
    QCOMPARE(tile->ringIcon()->glyph(), IconGlyph::Timer);
    QVERIFY(!tile->showsChevron());
    QVERIFY(tile->graphicsEffect() && tile->graphicsEffect()->isEnabled());
    // An expired tile leaves the tab order and takes no click, so the stack stays at depth 0
    // below.
    QCOMPARE(tile->pressable()->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(tile->pressable(), Qt::LeftButton);
    QCOMPARE(rig.pages->depth(), 0);
    // No reload was needed.
    QCOMPARE(rig.api().pairingsCalls, 1);
    QVERIFY(!rig.screen->tile(QStringLiteral("222222"))->isExpired());
  }

  void staleWithAnEmptyListShowsTheCardAndTheEmptyText() {
    FakeDemo demo(FakeDemo::smallWorld());
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    // The gateway goes offline before the screen is made, so the very first answer is already a
    // stale one.
    demo.store.setGatewayOffline(true);
    ServiceMode mode;
    PairingsScreen screen(
        AppContext{.session = &demo.session, .serviceMode = &mode, .backend = &demo.backend},
        PairingsScreen::Options{.clock = [&demo] { return demo.now; }});
    screen.resize(800, 700);
    screen.show();
    QTRY_VERIFY(screen.answer());
    // Both are shown together: the empty text must not hide the warning that the list may be out
    // of date.
    QVERIFY(screen.findChild<QWidget*>(QStringLiteral("pairings-stale"))->isVisible());
    QVERIFY(screen.findChild<QWidget*>(QStringLiteral("pairings-empty"))->isVisible());
    QCOMPARE(screen.tileCount(), 0);
  }

  void staleListMarksEveryTileAndRecoversWithTheGateway() {
    SmallWorld world = FakeDemo::smallWorld();
    // The pairing goes into the world before the world is moved into the demo. After the move the
    // local object must no longer be relied on.
    world.pairing(QStringLiteral("demo-b"), QStringLiteral("314159"));
    FakeDemo demo(std::move(world));
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    demo.store.setGatewayOffline(true);
    ServiceMode mode;
    PairingsScreen screen(
        AppContext{.session = &demo.session, .serviceMode = &mode, .backend = &demo.backend},
        PairingsScreen::Options{.clock = [&demo] { return demo.now; }});
    screen.resize(800, 700);
    screen.show();
    QTRY_VERIFY(screen.tile(QStringLiteral("314159")));
    QVERIFY(screen.tile(QStringLiteral("314159"))
                ->findChild<QWidget*>(QStringLiteral("pairing-stale"))
                ->isVisible());
    demo.store.setGatewayOffline(false);
    // Loads at once instead of waiting for the refresh timer.
    screen.load(true);
    QTRY_VERIFY(!screen.findChild<QWidget*>(QStringLiteral("pairings-stale"))->isVisible());
    // The tile is looked up anew and not kept from before, so the check holds whether the reload
    // updates it or makes another.
    QVERIFY(!screen.tile(QStringLiteral("314159"))
                 ->findChild<QWidget*>(QStringLiteral("pairing-stale"))
                 ->isVisible());
  }

  void failedSilentReloadAddsTheLineAndTheNextSuccessRemovesIt() {
    const QDateTime now = start();
    Rig rig({pairing("111111", now, now.addSecs(600))});
    QVERIFY(rig.waitList());
    const auto failure = ApiException(ApiException::kUnavailable, QStringLiteral("down"));
    // The failure is spent on one call. The second load further down succeeds without anything
    // being reset.
    rig.api().nextPairingsFailure = std::make_exception_ptr(failure);
    rig.screen->load(true);
    // A silent load does not put the page in its loading state, so the tiles are not swapped for a
    // spinner.
    QVERIFY(!rig.screen->isLoading());
    QTRY_VERIFY(rig.shows(QStringLiteral("pairings-load-error")));
    QCOMPARE(rig.key<StyledLabel>(QStringLiteral("pairings-load-error"))->text(),
             QStringLiteral("last refresh failed: ") + ErrorPane::textFor(std::make_exception_ptr(failure)));
    // The tile stays and no error pane appears: a failed refresh adds a line to the old list and
    // does not take its place.
    QVERIFY(rig.screen->tile(QStringLiteral("111111")));
    QVERIFY(!rig.key(QStringLiteral("error-pane")));
    rig.screen->load(true);
    QTRY_VERIFY(!rig.shows(QStringLiteral("pairings-load-error")));
    QVERIFY(rig.screen->tile(QStringLiteral("111111")));
  }

  void firstLoadFailureShowsTheErrorPaneAndRetryLoads() {
    ScriptedActivationBackend backend;
    backend.api.pairings = pb::ListPendingPairingsResponse();
    backend.api.pairings->set_gateway_reachable(true);
    // Only the first call fails. The answer stored above is what the retry receives.
    backend.api.nextPairingsFailure =
        std::make_exception_ptr(ApiException(ApiException::kUnavailable, QStringLiteral("down")));
    Session session;
    PairingsScreen screen(AppContext{.session = &session, .backend = &backend});
    screen.resize(800, 600);
    screen.show();
    // Checked before the event loop runs again, so the failure has not reached the page yet.
    QVERIFY(screen.findChild<QWidget*>(QStringLiteral("pairings-loading"))->isVisible());
    QTRY_VERIFY(screen.findChild<QWidget*>(QStringLiteral("error-pane")));
    QTest::mouseClick(screen.findChild<QWidget*>(QStringLiteral("error-retry")), Qt::LeftButton);
    QTRY_VERIFY(screen.answer());
    // The retried answer has no pairings, so success shows as the empty text.
    QVERIFY(screen.findChild<QWidget*>(QStringLiteral("pairings-empty"))->isVisible());
  }

  void ticksAndUnchangedReloadsMakeNoWidgetAndKeepFocus() {
    const QDateTime now = start();
    // Two pending pairings and a completed one, so both kinds of row go through the reloads. The
    // tick is 1 ms and the reload 2 ms, which gives many rounds in a short time.
    Rig rig({pairing("111111", now, now.addSecs(600)), pairing("222222", now, now.addSecs(500)),
             pairing("333333", now.addSecs(-900), now.addSecs(-300), "dev_9")},
            true, 1ms, 2ms);
    QVERIFY(rig.waitList());
    PairingTile* second = rig.screen->tile(QStringLiteral("222222"));
    second->pressable()->setFocus(Qt::TabFocusReason);
    QVERIFY(second->pressable()->hasFocus());
    const QString before = second->countdownChip()->label();
    const int calls = rig.api().pairingsCalls;
    {
      // The counter lives in this block alone, so the widgets of the activate page opened later
      // are not counted.
      WidgetCounter counter;
      rig.now = rig.now.addSecs(7);
      // Waits for at least three more loads, so the counter covers real reloads and not just
      // ticks.
      QTRY_VERIFY(rig.api().pairingsCalls >= calls + 3);
      // 500 seconds less 7 are 493, which is 8:13. The changed label shows that the tile was
      // redrawn in place.
      QTRY_COMPARE(second->countdownChip()->label(), QStringLiteral("8:13"));
      QCOMPARE(counter.made, 0);
    }
    QVERIFY(before != second->countdownChip()->label());
    // The same address as before: the tile was updated, not replaced, and so its focus could stay.
    QCOMPARE(rig.screen->tile(QStringLiteral("222222")), second);
    QVERIFY(second->pressable()->hasFocus());

    // Return opens the focused tile as the activate page for its code.
    QTest::keyClick(second->pressable(), Qt::Key_Return);
    QCOMPARE(rig.pages->depth(), 1);
    PushedPage* page = rig.pages->top();
    QCOMPARE(page->findChild<StyledLabel*>(QStringLiteral("pushed-page-title"))->text(),
             QStringLiteral("Activate 222222"));
    QCOMPARE(page->findChild<ButtonBase*>(QStringLiteral("back"))->label(), QStringLiteral("Pairings"));
    auto* activate = page->findChild<ActivateScreen*>();
    QVERIFY(activate);
    QVERIFY(activate->isPushedPage());
    // As a pushed page the activate screen leaves out its large title, since the title bar checked
    // above already names the code.
    QVERIFY(!activate->findChild<LargeTitle*>());
    // The form need not be there as soon as the page is pushed, so the test waits for it before
    // reading the code.
    QTRY_VERIFY(activate->form());
    QCOMPARE(activate->findChild<QLineEdit*>(QStringLiteral("activate-code"))->text(),
             QStringLiteral("222222"));
  }

  // The keyboard's tile leaves the list (its code was claimed) or expires: the focus goes to the
  // next tile, or the one before when it was the last, or the page's first control when none is
  // left, and Return there opens that tile's code.
  void focusPassesOnWhenTheFocusedTileLeaves_data() {
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("leaving");
    QTest::addColumn<bool>("claimed");  // else it expires
    QTest::addColumn<QString>("focusedAfter");
    const QStringList three{"111111", "222222", "333333"};
    QTest::newRow("claimed, the next takes it") << three << "222222" << true << "pairing-333333";
    QTest::newRow("claimed, the last: the one before") << three << "333333" << true << "pairing-222222";
    QTest::newRow("claimed, the only one: refresh")
        << QStringList{"111111"} << "111111" << true << "pairings-refresh";
    QTest::newRow("expired, the next takes it") << three << "222222" << false << "pairing-333333";
    QTest::newRow("expired, the last: the one before") << three << "333333" << false << "pairing-222222";
    QTest::newRow("expired, the only one: refresh")
        << QStringList{"111111"} << "111111" << false << "pairings-refresh";
  }
  void focusPassesOnWhenTheFocusedTileLeaves() {
    QFETCH(QStringList, codes);
    QFETCH(QString, leaving);
    QFETCH(bool, claimed);
    QFETCH(QString, focusedAfter);
    const QDateTime now = start();
    // Gives the list before and after the claim. With left true the leaving code carries a device
    // id, and the others are unchanged, so the leaving tile is the one difference between the two
    // answers.
    const auto listed = [&](bool left) {
      QList<pb::PendingPairing> pairings;
      for (const QString& code : codes) {
        // Kept in a variable because constData() points into it, and the bytes have to live until
        // pairing() has copied them.
        const QByteArray name = code.toLatin1();
        const bool goes = code == leaving;
        // When the tile is to expire it gets 1.5 seconds against 600 for the others, so moving the
        // clock by two seconds ends that one alone.
        const QDateTime expires = goes && !claimed ? now.addMSecs(1500) : now.addSecs(600);
        pairings.append(pairing(name.constData(), now.addSecs(-60), expires, goes && left ? "dev_9" : ""));
      }
      return pairings;
    };
    // The silent reload brings the claim, as it does while the operator's hands are on the keys.
    Rig rig(listed(false), true, 1ms, 1ms);
    QVERIFY(rig.waitList());
    // A widget has the keyboard focus only in the active window, so without this wait the
    // hasFocus() checks could fail at random.
    QVERIFY(QTest::qWaitForWindowActive(&rig.host));
    // Tab from the page's first control to the tile that is to leave.
    PairingTile* tile = rig.screen->tile(leaving);
    auto* refresh = rig.key(QStringLiteral("pairings-refresh"));
    refresh->setFocus(Qt::TabFocusReason);
    // Walks the real tab order, sending the key to whichever widget has the focus now. The limit
    // of 10 steps lets a broken order end in the failed check below and not in an endless loop.
    for (int i = 0; i < 10 && !tile->pressable()->hasFocus(); ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(tile->pressable()->hasFocus());

    if (claimed) {
      pb::ListPendingPairingsResponse answer;
      for (const pb::PendingPairing& p : listed(true)) *answer.add_pairings() = p;
      answer.set_gateway_reachable(true);
      // The next reload, a millisecond away, picks up the claim. The test does not call load()
      // itself.
      rig.api().pairings = answer;
      // The claimed tile leaves the page, so the pointer tile is not used after this. In the other
      // branch the tile stays on the page and is only marked expired.
      QTRY_VERIFY(!rig.screen->tile(leaving));
    } else {
      rig.now = rig.now.addSecs(2);
      QTRY_VERIFY(tile->isExpired());
    }
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QWidget* expected = rig.key(focusedAfter);
    // The focus may sit on a control inside the expected widget, such as a tile's pressable, so a
    // descendant counts as well. On failure the name of the widget that did get it is printed.
    QVERIFY2(focus == expected || expected->isAncestorOf(focus), qPrintable(focus->objectName()));
    // The cast is null when the refresh button took the focus, and then there is no code to open.
    if (auto* next = qobject_cast<PairingTile*>(expected)) {
      QTest::keyClick(focus, Qt::Key_Return);
      QCOMPARE(rig.pages->depth(), 1);
      QLineEdit* code = nullptr;
      // The assignment is repeated on each poll, so code ends up pointing at the field as soon as
      // the pushed page has made it.
      QTRY_VERIFY((code = rig.pages->top()->findChild<QLineEdit*>(QStringLiteral("activate-code"))));
      QCOMPARE(code->text(), next->code());
    }
  }

  void completedAndPendingStayApart() {
    const QDateTime now = start();
    // The second pairing still has 540 seconds left but carries a device id. It belongs to the
    // completed rows and gets no tile, so the tile count is 1.
    Rig rig({pairing("111111", now, now.addSecs(600)),
             pairing("333333", now.addSecs(-60), now.addSecs(540), "dev_9")});
    QVERIFY(rig.waitList());
    QCOMPARE(rig.screen->tileCount(), 1);
    QVERIFY(!rig.screen->tile(QStringLiteral("333333")));
    QVERIFY(rig.shows(QStringLiteral("pairings-completed")));
    QVERIFY(rig.key(QStringLiteral("completed-333333")));
    QVERIFY(!rig.key(QStringLiteral("completed-111111")));
    QVERIFY(!rig.shows(QStringLiteral("pairings-empty")));
  }

  // The completed rows are read at AA contrast (4.5:1) on their card in both palettes: no fading
  // of the whole row, text in a colour that keeps the ratio.
  void completedRowsKeepReadableContrast_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void completedRowsKeepReadableContrast() {
    QFETCH(bool, dark);
    // The palette is shared by the whole application, so the old one is kept and set again at the
    // end for the tests that follow.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(dark ? AppPalette::dark() : AppPalette::light());
    const QDateTime now = start();
    {
      // The inner block destroys the rig before the old palette returns, so its widgets live under
      // the tested palette alone.
      Rig rig({pairing("333333", now.addSecs(-60), now.addSecs(540), "dev_9")});
      QVERIFY(rig.waitList());
      QWidget* row = rig.key(QStringLiteral("completed-333333"));
      QVERIFY(row);
      const QColor card = AppColors::of(row).card;
      const auto labels = row->findChildren<StyledLabel*>();
      QVERIFY(!labels.isEmpty());
      for (StyledLabel* label : labels) {
        // Climbs from the label to the window and multiplies the opacity of the enabled fades on
        // the way. A row at 0.5 inside a parent at 0.5 would be drawn at 0.25, and looking at the
        // label alone would miss that.
        qreal opacity = 1;
        for (QWidget* w = label; w; w = w->parentWidget())
          if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
              fade && fade->isEnabled())
            opacity *= fade->opacity();
        QColor text = label->palette().color(QPalette::WindowText);
        // The colour's own transparency counts as well as the fades. Black text at a combined 0.8
        // on a white card gives 0 x 0.8 + 1 x 0.2 = 0.2 for each channel, a dark grey.
        const qreal alpha = text.alphaF() * opacity;
        // The text as drawn: its colour laid over the card at its own opacity.
        const QColor drawn = QColor::fromRgbF(float(text.redF() * alpha + card.redF() * (1 - alpha)),
                                              float(text.greenF() * alpha + card.greenF() * (1 - alpha)),
                                              float(text.blueF() * alpha + card.blueF() * (1 - alpha)));
        // The ratio is taken from the blended colour and not from the label's nominal one, so
        // fading lowers it just as it does for the reader.
        const qreal ratio = FocusRing::contrast(drawn, card);
        QVERIFY2(ratio >= 4.5, qPrintable(label->text() + QStringLiteral(": ") + QString::number(ratio)));
      }
    }
    QApplication::setPalette(before);
  }

  void noPairingCallAfterLeavingOrSigningOut() {
    ScriptedActivationBackend backend;
    backend.api.pairings = pb::ListPendingPairingsResponse();
    backend.api.pairings->set_gateway_reachable(true);
    Session session;
    session.signIn(signedInAs(QStringLiteral("agent")));
    ServiceMode mode;
    ShellNavigation navigation(&session);
    PageStack pages;
    QList<ShellDestination> table = allDestinations();
    // Works on a copy of the destination table. Pairings gets a builder with fast timers, settings
    // keeps its own, and the rest become blank widgets so that no other screen can call the
    // backend.
    for (ShellDestination& row : table) {
      if (row.key == QStringLiteral("pairings"))
        row.builder = [](const AppContext& context) {
          return new PairingsScreen(context,
                                    PairingsScreen::Options{.tickInterval = 1ms, .refreshInterval = 2ms});
        };
      if (row.key != QStringLiteral("pairings") && row.key != QStringLiteral("settings"))
        row.builder = [](const AppContext&) { return new QWidget; };
    }
    Shell shell(AppContext{.session = &session,
                           .serviceMode = &mode,
                           .backend = &backend,
                           .navigation = &navigation,
                           .pages = &pages},
                table);
    shell.resize(1000, 700);
    shell.show();
    navigation.select(QStringLiteral("pairings"));
    QTRY_VERIFY(shell.currentScreen() && shell.currentScreen()->findChild<PairingsScreen*>());
    // Guarded, because the test waits for the shell to delete this screen.
    QPointer<PairingsScreen> screen = shell.currentScreen()->findChild<PairingsScreen*>();
    // Three calls prove that the refresh timer is running. Without that, a count that stands still
    // after leaving would mean nothing.
    QTRY_VERIFY(backend.api.pairingsCalls >= 3);
    navigation.select(QStringLiteral("settings"));
    // Leaving destroys the screen and does not just hide it, and its timers go with it.
    QTRY_VERIFY(!screen);
    const int calls = backend.api.pairingsCalls;
    // Gives anything still queued a chance to call the backend before the counts are compared.
    QCoreApplication::processEvents();
    QCOMPARE(backend.api.pairingsCalls, calls);

    navigation.select(QStringLiteral("pairings"));
    QTRY_VERIFY(shell.currentScreen() && shell.currentScreen()->findChild<PairingsScreen*>());
    screen = shell.currentScreen()->findChild<PairingsScreen*>();
    // Shows that the timers run on the new screen, so that finding them stopped after the sign-out
    // is a real change.
    QVERIFY(screen->timersRunning());
    session.signOut(QStringLiteral("gone"));
    // Checked directly after signOut(), with no event loop in between: by then the screen has to
    // be deleted or its timers stopped. Waiting here would let a late refresh go unnoticed.
    QVERIFY(!screen || !screen->timersRunning());
  }
};

QTEST_MAIN(PairingsScreenTest)
#include "pairings_screen_test.moc"
