/*
 * Checks when a scroll area starts its refresh action and how it learns that the action is over.
 * The area hands the action a callback; the tests store or ignore it, which keeps a refresh
 * running for as long as they need.
 */
#include <functional>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "ui/controls/refreshable_scroll.h"

class RefreshableScrollTest final : public QObject {
  Q_OBJECT

 private slots:
  void indicatorShowsWhileActionRuns();
  void pullingPastTheTopRefreshes();
  void finishingAfterTheAreaIsGoneIsHarmless();
};

namespace {

// Sends an upward wheel turn straight to the viewport. sendEvent returns after delivery, so the
// result can be checked at once.
void wheelUp(QWidget* viewport, int pixels) {
  QWheelEvent event(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(0, pixels),
                    QPoint(0, pixels * 3), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(viewport, &event);
}

}  // namespace

void RefreshableScrollTest::indicatorShowsWhileActionRuns() {
  int runs = 0;
  // Declared before the scroll area because the action writes to it by reference, so it has to
  // outlive the area.
  RefreshableScroll::Finished finish;
  RefreshableScroll scroll(new QLabel(QStringLiteral("body")), [&](RefreshableScroll::Finished done) {
    ++runs;
    finish = std::move(done);
  });
  scroll.resize(300, 400);
  scroll.show();
  QVERIFY(QTest::qWaitForWindowExposed(&scroll));
  auto* indicator = scroll.findChild<QWidget*>(QStringLiteral("refresh-indicator"));
  QVERIFY(indicator && !indicator->isVisible());
  QSignalSpy changes(&scroll, &RefreshableScroll::refreshingChanged);

  scroll.refresh();
  QVERIFY(scroll.isRefreshing());
  QVERIFY(indicator->isVisible());
  QCOMPARE(indicator->height(), RefreshableScroll::kIndicatorHeight);
  scroll.refresh();  // refused while the first one runs
  QCOMPARE(runs, 1);

  finish();
  QVERIFY(!scroll.isRefreshing());
  QVERIFY(!indicator->isVisible());
  finish();  // a second report changes nothing
  // One change on start and one on finish; the refused refresh and the repeated report add none.
  QCOMPARE(changes.size(), 2);

  scroll.refresh();
  QCOMPARE(runs, 2);
}

void RefreshableScrollTest::pullingPastTheTopRefreshes() {
  int runs = 0;
  RefreshableScroll scroll(new QLabel(QStringLiteral("body")), [&](RefreshableScroll::Finished) { ++runs; });
  scroll.resize(300, 400);
  scroll.show();
  QVERIFY(QTest::qWaitForWindowExposed(&scroll));
  wheelUp(scroll.viewport(), 60);
  QCOMPARE(runs, 0);
  // 60 pixels are not enough on their own; the second pull brings the total to 120 and starts the
  // refresh.
  wheelUp(scroll.viewport(), 60);
  QCOMPARE(runs, 1);
}

void RefreshableScrollTest::finishingAfterTheAreaIsGoneIsHarmless() {
  RefreshableScroll::Finished finish;
  auto* scroll = new RefreshableScroll(new QLabel(QStringLiteral("body")),
                                       [&](RefreshableScroll::Finished done) { finish = std::move(done); });
  scroll->refresh();
  QVERIFY(finish);
  delete scroll;
  // The callback outlives its area and has to return without touching the deleted widget.
  finish();
}

QTEST_MAIN(RefreshableScrollTest)
#include "refreshable_scroll_test.moc"
