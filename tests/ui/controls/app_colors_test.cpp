/*
 * Checks the app's colours against worked-out values in the light and the dark palette. A data
 * table feeds tone names and their expected background and foreground to one test, which looks the
 * pair up straight from a palette. A second test reads the colours through a child widget instead,
 * so it covers the way from the palette set on a page to the colours its children draw with.
 */
#include <QTest>
#include <QWidget>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_palette.h"

class AppColorsTest final : public QObject {
  Q_OBJECT

 private slots:
  void tonePairs_data();
  void tonePairs();
  void appearanceFollowsThePaletteInUse();
};

namespace {

// Alpha counts like the other channels. Each may be off by one because the expected values are
// rounded: 255 taken 30% towards black is 178.5, which can end up as 178 or 179.
bool near(const QColor& actual, const QColor& expected) {
  return qAbs(actual.red() - expected.red()) <= 1 && qAbs(actual.green() - expected.green()) <= 1 &&
         qAbs(actual.blue() - expected.blue()) <= 1 && qAbs(actual.alpha() - expected.alpha()) <= 1;
}

QColor rgba(int r, int g, int b, qreal alpha = 1.0) {
  return QColor(r, g, b, qRound(alpha * 255));
}

}  // namespace

void AppColorsTest::tonePairs_data() {
  QTest::addColumn<bool>("dark");
  QTest::addColumn<QString>("tone");
  QTest::addColumn<QColor>("background");
  QTest::addColumn<QColor>("foreground");

  // Light: the base at 14% behind, and in front the base taken 30% towards black (45% for warn).
  QTest::newRow("light good") << false << "good" << rgba(0x34, 0xC7, 0x59, 0.14) << rgba(36, 139, 62);
  QTest::newRow("light warn") << false << "warn" << rgba(0xFF, 0x95, 0x00, 0.14) << rgba(140, 82, 0);
  QTest::newRow("light bad") << false << "bad" << rgba(0xFF, 0x3B, 0x30, 0.14) << rgba(179, 41, 34);
  QTest::newRow("light info") << false << "info" << rgba(0x00, 0x7A, 0xFF, 0.14) << rgba(0, 85, 179);
  // Dark: the base at 22% behind and the base itself in front.
  QTest::newRow("dark good") << true << "good" << rgba(0x30, 0xD1, 0x58, 0.22) << rgba(0x30, 0xD1, 0x58);
  QTest::newRow("dark warn") << true << "warn" << rgba(0xFF, 0x9F, 0x0A, 0.22) << rgba(0xFF, 0x9F, 0x0A);
  // Every unrecognised tone is the grey pair.
  const QColor greyLightFg = rgba(99, 99, 103);
  // Tones must match exactly, so another case or a leading space also ends up grey. The quotes in
  // the row name keep the empty tone readable in the test output.
  for (const char* tone : {"neutral", "", "pending", "GOOD", " good"})
    QTest::addRow("light '%s'", tone) << false << tone << rgba(0x8E, 0x8E, 0x93, 0.14) << greyLightFg;
  for (const char* tone : {"neutral", "", "whatever"})
    QTest::addRow("dark '%s'", tone) << true << tone << rgba(0x8E, 0x8E, 0x93, 0.22)
                                     << rgba(0x8E, 0x8E, 0x93);
}

void AppColorsTest::tonePairs() {
  QFETCH(bool, dark);
  QFETCH(QString, tone);
  QFETCH(QColor, background);
  QFETCH(QColor, foreground);
  const AppColors colors = AppColors::forPalette(dark ? AppPalette::dark() : AppPalette::light());
  const ToneColors pair = colors.tone(tone);
  QVERIFY2(near(pair.background, background), qPrintable(pair.background.name(QColor::HexArgb)));
  QVERIFY2(near(pair.foreground, foreground), qPrintable(pair.foreground.name(QColor::HexArgb)));
}

void AppColorsTest::appearanceFollowsThePaletteInUse() {
  QWidget page;
  page.setPalette(AppPalette::light());
  // Has no palette of its own, so it inherits the page's, and the lookup has to see that inherited
  // one.
  auto* child = new QWidget(&page);
  AppColors colors = AppColors::of(child);
  QVERIFY(!colors.dark);
  QCOMPARE(colors.tint, QColor::fromRgba(0xFF00796B));
  QCOMPARE(colors.filledOf, QColor::fromRgba(0xFF00796B));

  page.setPalette(AppPalette::dark());
  // The earlier value does not follow the palette, so the colours are read again after the switch.
  colors = AppColors::of(child);
  QVERIFY(colors.dark);
  QCOMPARE(colors.tint, QColor::fromRgba(0xFF4DB6AC));
  QCOMPARE(colors.filledOf, QColor::fromRgba(0xFF00796B));
  QCOMPARE(colors.label, AppPalette::dark().color(QPalette::WindowText));
}

QTEST_MAIN(AppColorsTest)
#include "app_colors_test.moc"
