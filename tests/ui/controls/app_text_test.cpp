#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>

#include "ui/controls/app_text.h"

class AppTextTest final : public QObject {
  Q_OBJECT

 private slots:
  void weightsAreDrawnAsAsked_data();
  void weightsAreDrawnAsAsked();
};

namespace {

// A line of text in a font, as drawn.
QImage drawn(const QFont& font) {
  QImage image(420, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QPointF(4, 28), QStringLiteral("Sign in: Operator demo-b, TOTP 012345 Wgy"));
  return image;
}

// The application's font at a size and weight, as a caller would make it without the kit.
QFont asked(qreal pixelSize, int weight) {
  QFont font = QApplication::font();
  font.setPixelSize(int(pixelSize));
  font.setWeight(QFont::Weight(weight));
  return font;
}

// An installed family with one upright weight, the regular one, whose bold is synthesised: drawn
// bolder than its regular weight.
QString syntheticBoldFamily() {
  const QStringList families = QFontDatabase::families(QFontDatabase::Latin);
  for (const QString& family : families) {
    if (!QFontDatabase::isScalable(family) || QFontDatabase::isPrivateFamily(family)) continue;
    QList<int> weights;
    const QStringList styles = QFontDatabase::styles(family);
    for (const QString& style : styles)
      if (!QFontDatabase::italic(family, style)) weights.append(QFontDatabase::weight(family, style));
    if (weights != QList<int>{QFont::Normal}) continue;
    QFont regular(family);
    regular.setPixelSize(13);
    QFont bold = regular;
    bold.setWeight(QFont::Bold);
    if (drawn(regular) != drawn(bold)) return family;
  }
  return {};
}

}  // namespace

// A weight the application's family lacks is asked as the one the family draws it with, so that
// two weights drawn with one face share one font; the text must look exactly as the weight asked
// would draw it, also where bold is synthesised.
void AppTextTest::weightsAreDrawnAsAsked_data() {
  QTest::addColumn<bool>("regularOnly");
  QTest::addColumn<int>("weight");
  for (const bool regularOnly : {false, true}) {
    for (const int weight : {QFont::Thin, QFont::Light, QFont::Normal, QFont::Medium, QFont::DemiBold,
                             QFont::Bold, QFont::ExtraBold, QFont::Black}) {
      QTest::addRow("%s, weight %d", regularOnly ? "regular-only family" : "application family", weight)
          << regularOnly << weight;
    }
  }
}

void AppTextTest::weightsAreDrawnAsAsked() {
  QFETCH(bool, regularOnly);
  QFETCH(int, weight);
  const QFont application = QApplication::font();
  const auto restore = qScopeGuard([&] { QApplication::setFont(application); });
  if (regularOnly) {
    const QString family = syntheticBoldFamily();
    if (family.isEmpty()) QSKIP("no installed family with only a regular weight and a synthesised bold");
    QApplication::setFont(QFont(family, 9));
  }
  constexpr qreal kSize = 13;
  const QFont font = AppText::systemFont(kSize, weight);
  QCOMPARE(QFontInfo(font).family(), QFontInfo(asked(kSize, weight)).family());
  QVERIFY2(drawn(font) == drawn(asked(kSize, weight)),
           qPrintable(QStringLiteral("asked weight %1, set %2").arg(weight).arg(font.weight())));

  // A weight drawn with the same face as the regular one is the regular one.
  const QFontInfo regular(asked(kSize, QFont::Normal));
  const QFontInfo face(asked(kSize, weight));
  if (face.styleName() == regular.styleName() && (weight >= QFont::Bold) == (QFont::Normal >= QFont::Bold))
    QCOMPARE(font.weight(), QFont::Normal);

  // A label's own weight is set the same way.
  QFont label = AppText::systemFont(kSize);
  AppText::setWeight(label, weight);
  QCOMPARE(label.weight(), font.weight());
}

QTEST_MAIN(AppTextTest)
#include "app_text_test.moc"
