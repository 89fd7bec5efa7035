/*
 * Pairs fonts sized in logical pixels with colours from AppColors. forPalette() fills a complete
 * snapshot that does not follow later palette changes, so it has to be resolved again after one.
 * mono() builds its font on demand but takes the label colour stored by forPalette().
 */
#include "ui/controls/app_text.h"

#include <QApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include "ui/controls/app_colors.h"

namespace {

constexpr qreal kBodySize = 17;
constexpr qreal kBodySpacing = -0.41;

}  // namespace

QFont AppText::systemFont(qreal pixelSize, int weight, qreal letterSpacing) {
  QFont font = QApplication::font();
  // Fractional sizes only exist as point sizes, so the logical pixel size is converted through the
  // screen's logical resolution (72 on macOS, usually 96 elsewhere).
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  // A point is 1/72 inch, so 17 pixels become 12.75 points at 96 dpi and stay 17 at 72 dpi. A
  // missing screen or a zero resolution counts as 96.
  font.setPointSizeF(pixelSize * 72.0 / (dpi > 0 ? dpi : 96.0));
  font.setWeight(QFont::Weight(weight));
  font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

QFont AppText::monoFont(qreal pixelSize) {
  // Starting from the system font reuses its size conversion; only the families are then replaced.
  QFont font = systemFont(pixelSize, QFont::Normal, 0);
  font.setFamilies({QStringLiteral("Menlo"), QStringLiteral("SF Mono"), QStringLiteral("DejaVu Sans Mono"),
                    QStringLiteral("Courier"), QStringLiteral("monospace")});
  // The hint and the fixed pitch steer Qt's font matching when none of the listed families is
  // installed.
  font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
  font.setFixedPitch(true);
  return font;
}

AppText AppText::of(const QWidget* widget) {
  return forPalette(widget ? widget->palette() : QApplication::palette());
}

AppText AppText::forPalette(const QPalette& palette) {
  const AppColors c = AppColors::forPalette(palette);
  AppText t;
  t.m_label = c.label;
  t.body = {systemFont(kBodySize, QFont::Normal, kBodySpacing), c.label};
  t.footnote = {systemFont(13, QFont::Normal, -0.08), c.secondary};
  t.caption = {systemFont(12, QFont::Normal, kBodySpacing), c.secondary};
  t.groupHeader = {systemFont(12.5, QFont::Normal, 0.3), c.secondary};
  t.headline = {systemFont(15, QFont::DemiBold, kBodySpacing), c.label};
  t.title = {systemFont(20, QFont::DemiBold, kBodySpacing), c.label};
  t.largeTitle = {systemFont(30, QFont::Bold, 0.2), c.label};
  t.error = {systemFont(13, QFont::Normal, -0.08), c.danger};
  return t;
}

TextStyle AppText::mono(qreal size) const {
  return {monoFont(size), m_label};
}

TextStyle AppText::style(TextRole role) const {
  switch (role) {
    case TextRole::Body:
      return body;
    case TextRole::Footnote:
      return footnote;
    case TextRole::Caption:
      return caption;
    case TextRole::GroupHeader:
      return groupHeader;
    case TextRole::Headline:
      return headline;
    case TextRole::Title:
      return title;
    case TextRole::LargeTitle:
      return largeTitle;
    case TextRole::Error:
      return error;
    case TextRole::Mono:
      return mono();
  }
  // Reached only by a value outside the enum, since each role returns above.
  return body;
}
