/*
 * Renders a 40 by 40 progress ring into an image and samples four points on its stroke to see how
 * far the arc has run. Each row gives a raw value, the value the ring should report, and which
 * points the arc should cover.
 */
#include <cmath>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "ui/controls/app_palette.h"
#include "ui/controls/progress_ring.h"

class ProgressRingTest final : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the other slots, so the ring is drawn with the light palette whatever the
  // desktop's own setting is.
  void initTestCase();
  void clampsAndDrawsArc_data();
  void clampsAndDrawsArc();
};

namespace {

// Points on the ring's stroke, clockwise from twelve o'clock.
const QPoint kTwelve(20, 1);
const QPoint kThree(38, 20);
const QPoint kSix(20, 38);
const QPoint kNine(1, 20);

// Accepts strong red with little green and blue, leaving some slack for blended edge pixels.
bool isArc(const QImage& image, QPoint at) {
  const QColor color = image.pixelColor(at);
  return color.red() > 200 && color.green() < 90 && color.blue() < 90;
}

// Accepts a light colour whose red and green are almost equal; the arc's red, 255 against 0,
// cannot pass.
bool isTrack(const QImage& image, QPoint at) {
  const QColor color = image.pixelColor(at);
  return color.red() > 180 && qAbs(color.red() - color.green()) < 20 && color.blue() > 180;
}

}  // namespace

void ProgressRingTest::initTestCase() {
  QApplication::setPalette(AppPalette::light());
}

void ProgressRingTest::clampsAndDrawsArc_data() {
  QTest::addColumn<qreal>("value");
  QTest::addColumn<qreal>("clamped");
  QTest::addColumn<QList<bool>>("arcAt");  // twelve, three, six, nine o'clock

  QTest::newRow("over one is a full circle") << 1.5 << 1.0 << QList<bool>{true, true, true, true};
  QTest::newRow("one") << 1.0 << 1.0 << QList<bool>{true, true, true, true};
  // 0.4 of a turn is 144 degrees: past three o'clock at 90, short of six o'clock at 180.
  QTest::newRow("two fifths runs clockwise from twelve")
      << 0.4 << 0.4 << QList<bool>{true, true, false, false};
  QTest::newRow("zero is only the track") << 0.0 << 0.0 << QList<bool>{false, false, false, false};
  QTest::newRow("negative is only the track") << -0.2 << 0.0 << QList<bool>{false, false, false, false};
  // Every ordering comparison with NaN is false, so a plain range check can let it through; it has
  // to end up as 0.
  QTest::newRow("not a number is only the track")
      << qreal(std::nan("")) << 0.0 << QList<bool>{false, false, false, false};
}

void ProgressRingTest::clampsAndDrawsArc() {
  QFETCH(qreal, value);
  QFETCH(qreal, clamped);
  QFETCH(QList<bool>, arcAt);

  ProgressRing ring({.value = value, .color = [](const AppColors&) { return QColor(Qt::red); }});
  QCOMPARE(ring.value(), clamped);
  QCOMPARE(ring.size(), QSize(40, 40));

  QImage image(ring.size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  ring.render(&image);
  const QList<QPoint> points{kTwelve, kThree, kSix, kNine};
  for (int i = 0; i < points.size(); ++i) {
    if (arcAt[i])
      QVERIFY2(isArc(image, points[i]), qPrintable(QStringLiteral("no arc at point %1").arg(i)));
    else
      QVERIFY2(isTrack(image, points[i]), qPrintable(QStringLiteral("not only track at point %1").arg(i)));
  }
}

QTEST_MAIN(ProgressRingTest)
#include "progress_ring_test.moc"
