/*
 * Chooses focus indicator colours by luminance contrast and strokes them inside a control's
 * outline. paint() draws the ring in ringColor(), then a halo if haloColor() returns a valid
 * colour. Both choices use the same fill test and the same threshold, so the halo comes in just
 * where the chosen ring fails against the fill.
 */
#include "ui/controls/focus_ring.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "ui/controls/app_colors.h"

namespace {

// Contrast that non-text indicators need against what is next to them.
constexpr qreal kEnough = 3.0;

// Undoes the sRGB transfer curve, since luminance weights apply to linear light.
qreal channel(float value) {
  return value <= 0.04045f ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

qreal luminance(const QColor& color) {
  const QColor rgb = color.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

bool isFill(const QColor& fill) {
  return fill.isValid() && fill.alphaF() >= 0.5f;
}

}  // namespace

// The lighter colour goes on top, so argument order does not matter: white and black give 1.05 /
// 0.05 = 21. Alpha is ignored.
qreal FocusRing::contrast(const QColor& a, const QColor& b) {
  const qreal la = luminance(a);
  const qreal lb = luminance(b);
  return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor FocusRing::ringColor(const AppColors& colors, const QColor& fill) {
  if (!isFill(fill) || contrast(colors.tint, fill) >= kEnough) return colors.tint;
  QColor label = colors.label;
  // The contrast sums ignore alpha, so the label is made opaque to match what they measure.
  label.setAlpha(255);
  return label;
}

QColor FocusRing::haloColor(const AppColors& colors, const QColor& fill) {
  if (!isFill(fill) || contrast(ringColor(colors, fill), fill) >= kEnough) return {};
  const QColor light(Qt::white);
  const QColor dark(0x1C, 0x1C, 0x1E);
  return contrast(light, fill) >= contrast(dark, fill) ? light : dark;
}

void FocusRing::paint(QPainter& painter, const QRectF& outline, qreal radius, const AppColors& colors,
                      const QColor& fill) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(1.0);
  painter.setBrush(Qt::NoBrush);
  // A pen is centred on its path, so a 2-wide ring inset by 1 covers 0 to 2 from the edge; the
  // halo, inset by 2.75, covers 2 to 3.5.
  const qreal ringInset = kWidth / 2;
  painter.setPen(QPen(ringColor(colors, fill), kWidth));
  painter.drawRoundedRect(outline.adjusted(ringInset, ringInset, -ringInset, -ringInset),
                          qMax(0.0, radius - ringInset), qMax(0.0, radius - ringInset));
  if (const QColor halo = haloColor(colors, fill); halo.isValid()) {
    const qreal haloInset = kWidth + kHaloWidth / 2;
    painter.setPen(QPen(halo, kHaloWidth));
    painter.drawRoundedRect(outline.adjusted(haloInset, haloInset, -haloInset, -haloInset),
                            qMax(0.0, radius - haloInset), qMax(0.0, radius - haloInset));
  }
  painter.restore();
}
