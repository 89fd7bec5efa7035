#include <QAbstractButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include "ui/controls/segments.h"

namespace {

const QStringList kLabels{"Current", "Active", "Suspended", "Dormant", "Removed", "Revoked"};

// A window holding a strip of the six labels at a width; choosing selects, as the screens do.
struct Strip {
  QWidget window;
  Segments* segments;
  QVariantList chosen;

  explicit Strip(int width) {
    Segments::Options options{.selected = 0};
    for (int i = 0; i < kLabels.size(); ++i) options.segments.append({.value = i, .label = kLabels.at(i)});
    segments = new Segments(options);
    segments->setOnChanged([this](const QVariant& value) {
      chosen << value;
      segments->setSelected(value);
    });
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(segments);
    column->addStretch(1);
    window.resize(width, 120);
    window.show();
  }

  QAbstractButton* chevron(const char* key) const {
    return segments->findChild<QAbstractButton*>(QString::fromLatin1(key));
  }

  // Clicks the visible strip at a point of its viewport.
  void clickAt(int x) {
    QWidget* bar = segments->focusProxy();
    const QRect shown = segments->viewport()->rect();
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->mapFrom(segments->viewport(), QPoint(x, shown.center().y())));
  }
  // Clicks across what shows, from the left; a click on a segment cut at the right edge brings it
  // into view, so the strip may move under the clicks.
  void clickAcross() {
    for (int x = 3; x < segments->viewport()->width(); x += 6) clickAt(x);
  }
};

QSet<int> valuesOf(const QVariantList& list) {
  QSet<int> values;
  for (const QVariant& value : list) values.insert(value.toInt());
  return values;
}

}  // namespace

class SegmentsTest final : public QObject {
  Q_OBJECT

 private slots:
  void everyChoiceReachableByMouse_data();
  void everyChoiceReachableByMouse();
  void everyChoiceReachableByKeys_data();
  void everyChoiceReachableByKeys();
  void resizingKeepsTheChosenSegmentInView();
};

void SegmentsTest::everyChoiceReachableByMouse_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<bool>("chevrons");
  QTest::newRow("120") << 120 << true;
  QTest::newRow("240") << 240 << true;
  QTest::newRow("360 (a 400 window's page)") << 360 << true;
  QTest::newRow("1280") << 1280 << false;
}

// A strip narrower than its segments showed its first ones only and nothing to reach the rest with.
void SegmentsTest::everyChoiceReachableByMouse() {
  QFETCH(int, width);
  QFETCH(bool, chevrons);
  Strip strip(width);
  QVERIFY(QTest::qWaitForWindowExposed(&strip.window));
  QAbstractButton* later = strip.chevron("segments-later");
  QAbstractButton* earlier = strip.chevron("segments-earlier");
  QVERIFY(later && earlier);
  QCOMPARE(later->isVisible(), chevrons);
  QCOMPARE(earlier->isVisible(), chevrons);
  if (chevrons) {
    QVERIFY(!earlier->isEnabled());
    QVERIFY(later->isEnabled());
    // The chevrons are no Tab stops: the strip is one and its keys reach every segment.
    QCOMPARE(later->focusPolicy(), Qt::NoFocus);
  }

  strip.clickAcross();
  // Each press of the chevron brings the next segment whole to the strip's end, where it is clicked.
  strip.segments->horizontalScrollBar()->setValue(0);
  for (int i = 0; i < 10 && later->isVisible() && later->isEnabled(); ++i) {
    QTest::mouseClick(later, Qt::LeftButton);
    strip.clickAt(strip.segments->viewport()->width() - 3);
  }
  QCOMPARE(valuesOf(strip.chosen), (QSet<int>{0, 1, 2, 3, 4, 5}));
  QCOMPARE(strip.segments->selected(), QVariant(5));

  // And back to the first.
  strip.chosen.clear();
  for (int i = 0; i < 10 && earlier->isVisible() && earlier->isEnabled(); ++i)
    QTest::mouseClick(earlier, Qt::LeftButton);
  QWidget* bar = strip.segments->focusProxy();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->mapFrom(strip.segments->viewport(), QPoint(4, 17)));
  QCOMPARE(strip.chosen, QVariantList{0});
}

void SegmentsTest::everyChoiceReachableByKeys_data() {
  QTest::addColumn<int>("width");
  QTest::newRow("200") << 200;
  QTest::newRow("360") << 360;
  QTest::newRow("1280") << 1280;
}

void SegmentsTest::everyChoiceReachableByKeys() {
  QFETCH(int, width);
  Strip strip(width);
  auto* before = new QWidget;
  before->setFocusPolicy(Qt::StrongFocus);
  static_cast<QVBoxLayout*>(strip.window.layout())->insertWidget(0, before);
  QVERIFY(QTest::qWaitForWindowExposed(&strip.window));
  strip.window.activateWindow();
  before->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(before, Qt::Key_Tab);
  QWidget* bar = strip.segments->focusProxy();
  QCOMPARE(QApplication::focusWidget(), bar);
  QScrollBar* scroll = strip.segments->horizontalScrollBar();
  for (int i = 1; i < kLabels.size(); ++i) QTest::keyClick(bar, Qt::Key_Right);
  QCOMPARE(strip.chosen, (QVariantList{1, 2, 3, 4, 5}));
  // The last segment shows whole: the strip is scrolled to its end.
  QCOMPARE(scroll->value(), scroll->maximum());
  QTest::keyClick(bar, Qt::Key_Home);
  QCOMPARE(strip.segments->selected(), QVariant(0));
  QCOMPARE(scroll->value(), 0);
  QTest::keyClick(bar, Qt::Key_End);
  QCOMPARE(strip.segments->selected(), QVariant(5));
  QCOMPARE(scroll->value(), scroll->maximum());
}

void SegmentsTest::resizingKeepsTheChosenSegmentInView() {
  Strip strip(1280);
  QVERIFY(QTest::qWaitForWindowExposed(&strip.window));
  strip.segments->setSelected(5);
  strip.window.resize(200, 120);
  QScrollBar* scroll = strip.segments->horizontalScrollBar();
  QTRY_VERIFY(scroll->maximum() > 0);
  QCOMPARE(scroll->value(), scroll->maximum());
  QVERIFY(!strip.chevron("segments-later")->isEnabled());
  QVERIFY(strip.chevron("segments-earlier")->isEnabled());
}

QTEST_MAIN(SegmentsTest)
#include "segments_test.moc"
