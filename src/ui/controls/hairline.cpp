/*
 * Paints a line one device pixel thick inside a widget fixed at one logical pixel across, which
 * lets mouse events through.
 */
#include "ui/controls/hairline.h"

#include <QPainter>

#include "ui/controls/app_colors.h"

Hairline::Hairline(const Options& options, QWidget* parent) : QWidget(parent), m_options(options) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (m_options.vertical) {
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  } else {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
}

Hairline::Hairline(QWidget* parent) : Hairline(Options{}, parent) {}

void Hairline::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const qreal thickness = 1.0 / devicePixelRatioF();
  const QColor color = AppColors::of(this).separator;
  if (m_options.vertical) {
    painter.fillRect(QRectF(0, 0, thickness, height()), color);
  } else {
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // Start is the right edge in a right-to-left layout: at width 100 with startInset 16 and
    // endInset 0, the line runs from 0 to 84 instead of 16 to 100.
    const qreal inset = rightToLeft ? m_options.endInset : m_options.startInset;
    const qreal end = width() - (rightToLeft ? m_options.startInset : m_options.endInset);
    painter.fillRect(QRectF(inset, height() - thickness, end - inset, thickness), color);
  }
}
