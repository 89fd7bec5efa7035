/*
 * Derives the whole colour table from a palette's Window and WindowText, plus Base in the light
 * appearance, and a set of fixed accents. of() picks the palette and hands it to forPalette(),
 * which branches on isDark(). tone() reads the finished table, so it needs one that forPalette()
 * has filled.
 */
#include "ui/controls/app_colors.h"

#include <QApplication>
#include <QWidget>

namespace {

constexpr QRgb kFilledOf = 0xFF00796B;
constexpr QRgb kTintLight = 0xFF00796B;
constexpr QRgb kTintDark = 0xFF4DB6AC;

QColor withAlpha(QColor color, qreal alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

// Mixes towards another colour by t (0 keeps the colour, 1 gives the other), keeping full opacity.
QColor blend(const QColor& from, const QColor& to, qreal t) {
  // Each channel moves by the fraction t of its distance: 0.2 towards white by 0.07 gives 0.2 +
  // 0.8 * 0.07 = 0.256. The alpha of both inputs is dropped.
  return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                          float(from.greenF() + (to.greenF() - from.greenF()) * t),
                          float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

}  // namespace

bool AppColors::isDark(const QPalette& palette) {
  // Lightness runs from 0 to 255. The kit's own dark window is about 23 and its light one about
  // 244, well to either side of the limit.
  return palette.color(QPalette::Window).lightness() < 128;
}

AppColors AppColors::of(const QWidget* widget) {
  return forPalette(widget ? widget->palette() : QApplication::palette());
}

AppColors AppColors::forPalette(const QPalette& palette) {
  AppColors c;
  c.dark = isDark(palette);
  const QColor window = palette.color(QPalette::Window);
  const QColor text = palette.color(QPalette::WindowText);
  c.background = window;
  c.label = text;
  c.filledOf = QColor::fromRgba(kFilledOf);
  if (c.dark) {
    c.danger = QColor(0xFF, 0x45, 0x3A);
    c.warning = QColor(0xFF, 0x9F, 0x0A);
    c.success = QColor(0x30, 0xD1, 0x58);
    c.info = QColor(0x0A, 0x84, 0xFF);
    c.neutral = QColor(0x8E, 0x8E, 0x93);
    c.secondary = withAlpha(text, 0.62);
    c.tertiary = withAlpha(text, 0.32);
    c.separator = withAlpha(text, 0.2);
    c.tint = QColor::fromRgba(kTintDark);
    // A small step towards white lifts cards off the page: a window channel of 22 becomes about
    // 38.
    c.card = blend(window, Qt::white, 0.07);
    c.fill = QColor(118, 118, 128, 61);
    c.systemFill = QColor(120, 120, 128, 92);
    c.track = QColor(0x3A, 0x3A, 0x3C);
    c.fieldBackground = blend(window, Qt::white, 0.11);
    c.toastBackground = QColor(0xE5, 0xE5, 0xEA, 245);
    c.toastForeground = QColor(0x1C, 0x1C, 0x1E);
    c.hintBackground = QColor(0xF2, 0xF2, 0xF7, 240);
    c.hintForeground = QColor(0x1C, 0x1C, 0x1E);
  } else {
    c.danger = QColor(0xFF, 0x3B, 0x30);
    c.warning = QColor(0xFF, 0x95, 0x00);
    c.success = QColor(0x34, 0xC7, 0x59);
    c.info = QColor(0x00, 0x7A, 0xFF);
    c.neutral = QColor(0x8E, 0x8E, 0x93);
    // The blend comes first because it returns an opaque colour; applied the other way round, the
    // alpha would be lost.
    c.secondary = withAlpha(blend(text, QColor(60, 60, 67), 0.5), 0.65);
    c.tertiary = withAlpha(blend(text, QColor(60, 60, 67), 0.5), 0.32);
    c.separator = withAlpha(blend(text, QColor(60, 60, 67), 0.5), 0.2);
    c.tint = QColor::fromRgba(kTintLight);
    const QColor base = palette.color(QPalette::Base);
    // Base serves as the card colour only when it is at least as light as the page; otherwise
    // white keeps the card from looking sunken.
    c.card = base.lightness() >= window.lightness() ? base : QColor(Qt::white);
    c.fill = QColor(118, 118, 128, 31);
    c.systemFill = QColor(120, 120, 128, 51);
    c.track = QColor(0xE5, 0xE5, 0xEA);
    c.fieldBackground = c.card;
    c.toastBackground = QColor(0x2C, 0x2C, 0x2E, 245);
    c.toastForeground = QColor(Qt::white);
    c.hintBackground = QColor(0x1C, 0x1C, 0x1E, 235);
    c.hintForeground = QColor(Qt::white);
  }
  c.placeholder = withAlpha(c.label, c.dark ? 0.35 : 0.3);
  c.disabled = withAlpha(c.label, c.dark ? 0.3 : 0.28);
  return c;
}

ToneColors AppColors::tone(const QString& tone) const {
  // Starting from grey makes an empty or unknown tone neutral.
  QColor base = neutral;
  if (tone == QLatin1String("good"))
    base = success;
  else if (tone == QLatin1String("warn"))
    base = warning;
  else if (tone == QLatin1String("bad"))
    base = danger;
  else if (tone == QLatin1String("info"))
    base = info;

  if (dark) return {withAlpha(base, 0.22), base};
  // On a pale wash the plain accent would be hard to read, so it is darkened, orange the most: its
  // red channel of 255 drops to about 140.
  const qreal towardsBlack = tone == QLatin1String("warn") ? 0.45 : 0.30;
  return {withAlpha(base, 0.14), blend(base, Qt::black, towardsBlack)};
}
