#include <QTest>

#include "ui/controls/kv.h"

namespace {

// The lowest row holding ink in the first text line of the image's columns [from, to): where the
// letters of a line without descenders sit, its baseline.
int firstBaseline(const QImage& image, int from, int to) {
  const QColor background = image.pixelColor(image.width() - 1, 0);
  int last = -1;
  for (int y = 0; y < image.height(); ++y) {
    bool ink = false;
    for (int x = from; x < to && !ink; ++x) ink = image.pixelColor(x, y) != background;
    if (ink)
      last = y;
    else if (last >= 0)
      return last;
  }
  return last;
}

}  // namespace

class KvTest final : public QObject {
  Q_OBJECT

 private slots:
  // The key's smaller font sat at the top beside the larger value, its letters above the value's.
  void keyAndValueShareTheFirstBaseline_data() {
    QTest::addColumn<bool>("mono");
    QTest::addColumn<QString>("value");
    QTest::newRow("body") << false << QStringLiteral("Active");
    QTest::newRow("mono") << true << QStringLiteral("ABC123");
    QTest::newRow("body, wrapping") << false
                                    << QStringLiteral(
                                           "Active since the last restart of the whole home network "
                                           "and the television's own box, twice");
  }
  void keyAndValueShareTheFirstBaseline() {
    QFETCH(bool, mono);
    QFETCH(QString, value);
    QWidget window;
    window.setAutoFillBackground(true);
    auto* line = new KV(QStringLiteral("status"), value, mono, &window);
    window.resize(360, 120);
    line->resize(360, line->heightForWidth(360) > 0 ? line->heightForWidth(360) : line->sizeHint().height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = line->grab().toImage();
    const int key = firstBaseline(image, 0, 150);
    const int shown = firstBaseline(image, 158, image.width());
    QVERIFY(key > 0 && shown > 0);
    QVERIFY2(qAbs(key - shown) <= 1, qPrintable(QStringLiteral("key %1, value %2").arg(key).arg(shown)));
  }
};

QTEST_MAIN(KvTest)
#include "kv_test.moc"
