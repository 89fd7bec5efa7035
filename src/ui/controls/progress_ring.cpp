/*
 * Draws a track circle with a value arc and an optional icon over it. Values pass through
 * setValue, which clamps them, writes the percentage as the accessible description and asks for a
 * repaint.
 */
#include "ui/controls/progress_ring.h"

#include <cmath>

#include <QPainter>

ProgressRing::ProgressRing(const Options& options, QWidget* parent)
    : QWidget(parent), m_color(options.color), m_icon(options.centerIcon) {
  setFixedSize(kSide, kSide);
  // A starting value of 0 equals m_value's default but still gets through, because the description
  // is empty at this point.
  setValue(options.value);
}

void ProgressRing::setValue(qreal value) {
  // NaN is caught first, as clamping cannot order it.
  const qreal clamped = std::isnan(value) ? 0.0 : qBound<qreal>(0.0, value, 1.0);
  // A countdown sets its value on every tick; an unchanged one draws nothing.
  if (clamped == m_value && !accessibleDescription().isEmpty()) return;
  m_value = clamped;
  setAccessibleDescription(QString::number(qRound(m_value * 100)) + QLatin1Char('%'));
  update();
}

void ProgressRing::setColor(ColorFn color) {
  m_color = std::move(color);
  update();
}

QSize ProgressRing::sizeHint() const {
  return {kSide, kSide};
}

void ProgressRing::paintEvent(QPaintEvent*) {
  const AppColors colors = AppColors::of(this);
  const QColor arcColor = m_color ? m_color(colors) : colors.tint;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Inset by half the stroke, so the 3 wide line stays inside the widget: the box runs from 1.5 to
  // 38.5.
  const QRectF ring =
      QRectF(0, 0, kSide, kSide).adjusted(kStroke / 2, kStroke / 2, -kStroke / 2, -kStroke / 2);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(colors.track, kStroke, Qt::SolidLine, Qt::RoundCap));
  painter.drawEllipse(ring);
  // At 0 the round cap would still leave a dot.
  if (m_value > 0) {
    painter.setPen(QPen(arcColor, kStroke, Qt::SolidLine, Qt::RoundCap));
    // Arc angles are in sixteenths of a degree and negative runs clockwise: 0.25 spans -1440, a
    // quarter turn from twelve o'clock.
    if (m_value >= 1.0)
      painter.drawEllipse(ring);
    else
      painter.drawArc(ring, 90 * 16, -qRound(m_value * 360 * 16));
  }
  if (m_icon != IconGlyph::None) {
    const qreal side = kSide / 2.0;
    Icon::paint(painter, QRectF((kSide - side) / 2, (kSide - side) / 2, side, side), m_icon, arcColor);
  }
}
