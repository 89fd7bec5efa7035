/*
 * Checks that a line of text drawn through ShapedLine comes out pixel for pixel as
 * QPainter::drawText draws it, with QFontMetrics cutting the text. Each data row is painted both
 * ways into separate images, which are then compared whole. A second test reuses one ShapedLine at
 * two widths and holds its reported advance against the metrics of the text it shows.
 */
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "ui/controls/app_text.h"
#include "ui/controls/shaped_line.h"

namespace {

// A line painted into an image the size of its rect and a margin around it, through drawText with
// the text cut as QFontMetrics cuts it, or through a ShapedLine laid out for the rect's width.
QImage painted(const QString& text, const QFont& font, const QRect& rect, Qt::LayoutDirection direction,
               bool shaped) {
  // QRect::right() is left + width - 1, so a rect at 7 that is 400 wide gives 406 and an image 426
  // wide. The spare pixels let ink outside the rect count in the comparison, and keep the image
  // valid for a rect of width 0.
  QImage image(rect.right() + 20, rect.bottom() + 20, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setLayoutDirection(direction);
  painter.setFont(font);
  painter.setPen(Qt::black);
  if (shaped) {
    ShapedLine line;
    // The painter must have its font and direction by now, as the line is laid out with it before
    // drawing.
    line.update(painter, text, rect.width());
    line.draw(painter, rect);
  } else {
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(painter.font()).elidedText(text, Qt::ElideRight, rect.width()));
  }
  return image;
}

}  // namespace

class ShapedLineTest final : public QObject {
  Q_OBJECT

 private slots:
  void drawsAsDrawTextDoes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("rightToLeft");
    const QString subtitle = QStringLiteral("last seen 5 min ago · account ACC-100001 · v3");
    QTest::newRow("fits") << subtitle << QRect(7, 5, 400, 20) << false;
    QTest::newRow("cut") << subtitle << QRect(7, 5, 120, 20) << false;
    // Sixteen letters in 40 pixels leave 2.5 each, twelve in the next row's 90 leave 7.5: glyph
    // widths, not the character count, must decide the cut.
    QTest::newRow("short looks long, fits")
        << QStringLiteral("iiiiiiiiiiiiiiii") << QRect(7, 5, 40, 20) << false;
    QTest::newRow("long looks short, cut") << QStringLiteral("WWWWWWWWWWWW") << QRect(7, 5, 90, 20) << false;
    QTest::newRow("no room") << subtitle << QRect(7, 5, 0, 20) << false;
    QTest::newRow("rect lower than the line") << subtitle << QRect(7, 5, 400, 8) << false;
    QTest::newRow("trailing spaces") << QStringLiteral("Den TV      ") << QRect(7, 5, 60, 20) << false;
    QTest::newRow("empty") << QString() << QRect(7, 5, 100, 20) << false;
    QTest::newRow("a line break") << QStringLiteral("Den\nTV") << QRect(7, 5, 100, 40) << false;
    QTest::newRow("a tab") << QStringLiteral("Den\tTV") << QRect(7, 5, 100, 20) << false;
    QTest::newRow("right to left text")
        << QStringLiteral("חדר שינה · ACC-1") << QRect(7, 5, 300, 20) << false;
    // Without Qt::AlignAbsolute, AlignLeft means the right edge for a right to left painter.
    QTest::newRow("right to left painter") << subtitle << QRect(7, 5, 400, 20) << true;
  }
  void drawsAsDrawTextDoes() {
    QFETCH(QString, text);
    QFETCH(QRect, rect);
    QFETCH(bool, rightToLeft);
    const Qt::LayoutDirection direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    for (const QFont& font : {AppText::forPalette(QApplication::palette()).footnote.font,
                              AppText::forPalette(QApplication::palette()).headline.font}) {
      QCOMPARE(painted(text, font, rect, direction, true), painted(text, font, rect, direction, false));
    }
  }

  void advanceIsTheShownTextsWidth() {
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setFont(AppText::monoFont(13));
    const QFontMetrics metrics(painter.font());
    ShapedLine line;
    line.update(painter, QStringLiteral("dev_7vxgd5eza1"), 400);
    QCOMPARE(line.shown(), QStringLiteral("dev_7vxgd5eza1"));
    QCOMPARE(line.advance(), metrics.horizontalAdvance(line.shown()));
    // Only the width differs from the first update, so a result kept from 400 pixels would fail
    // here.
    line.update(painter, QStringLiteral("dev_7vxgd5eza1"), 60);
    // U+2026 is the ellipsis, whose width the advance must include.
    QVERIFY(line.shown().endsWith(QChar(0x2026)));
    QCOMPARE(line.advance(), metrics.horizontalAdvance(line.shown()));
  }
};

QTEST_MAIN(ShapedLineTest)
#include "shaped_line_test.moc"
