#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "main/after_first_frame.h"

using namespace std::chrono_literals;

// Start-up work that waits for the first frame.
class AfterFirstFrameTest final : public QObject {
  Q_OBJECT

 private slots:
  // The root is covered by an opaque child, so only the child paints: the work still follows it,
  // once, and not before the frame.
  void workRunsOnceAfterTheFirstPaintOfAnyPartOfTheView() {
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* child = new QWidget;
    child->setAttribute(Qt::WA_OpaquePaintEvent);
    layout->addWidget(child);
    int runs = 0;
    bool paintedBefore = false;
    struct PaintSeen : QObject {
      bool* seen;
      explicit PaintSeen(bool* s) : seen(s) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) *seen = true;
        // False lets the paint go on to the child; the filter only takes note of it.
        return false;
      }
    } paintSeen(&paintedBefore);
    child->installEventFilter(&paintSeen);
    bool paintedWhenRun = false;
    runAfterFirstFrame(
        &root,
        [&] {
          ++runs;
          paintedWhenRun = paintedBefore;
        },
        60s);
    QCoreApplication::processEvents();
    // Nothing is shown yet, so handling events alone must not start the work.
    QCOMPARE(runs, 0);
    root.resize(200, 120);
    root.show();
    QTRY_COMPARE(runs, 1);
    QVERIFY(paintedWhenRun);
    // Further paints must not run the work again.
    root.update();
    child->repaint();
    QCoreApplication::processEvents();
    QCOMPARE(runs, 1);
  }

  // What a widget queues while it paints the first frame goes first: the work (the demo's
  // history, the modules' opening) can hold the thread for many milliseconds.
  void whatTheFirstFrameQueuedRunsBeforeTheWork() {
    struct Queuing final : QWidget {
      QStringList* order;
      explicit Queuing(QStringList* o) : order(o) {}
      void paintEvent(QPaintEvent*) override {
        QTimer::singleShot(0, this, [this] { order->append(QStringLiteral("queued by the paint")); });
      }
    };
    QStringList order;
    Queuing root(&order);
    runAfterFirstFrame(
        &root, [&] { order.append(QStringLiteral("work")); }, 60s);
    root.resize(200, 120);
    root.show();
    QTRY_COMPARE(order.size(), 2);
    QCOMPARE(order, (QStringList{QStringLiteral("queued by the paint"), QStringLiteral("work")}));
  }

  void aViewNeverShownGetsTheWorkAfterTheFallback() {
    QWidget root;
    int runs = 0;
    runAfterFirstFrame(
        &root, [&] { ++runs; }, 10ms);
    QTRY_COMPARE(runs, 1);
    // Three times the fallback, so a repeating timer would show.
    QTest::qWait(30);
    QCOMPARE(runs, 1);
  }

  void nothingRunsOnceTheViewIsGone() {
    // Declared outside the scope, so a late call would still have a live counter to raise.
    int runs = 0;
    {
      QWidget root;
      runAfterFirstFrame(
          &root, [&] { ++runs; }, 10ms);
    }
    QTest::qWait(40);
    QCOMPARE(runs, 0);
  }
};

QTEST_MAIN(AfterFirstFrameTest)
#include "after_first_frame_test.moc"
