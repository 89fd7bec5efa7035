/*
 * Draws one glyph from the shared pixmap cache into a fixed square, working out its colour at each
 * paint so that setters only need to store and repaint.
 */
#include "ui/controls/icon_view.h"

#include <QPainter>

IconView::IconView(IconGlyph glyph, int size, ColorFn color, QWidget* parent)
    : QWidget(parent), m_glyph(glyph), m_size(size), m_color(std::move(color)) {
  setFixedSize(m_size, m_size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setGlyph(IconGlyph glyph) {
  m_glyph = glyph;
  update();
}

void IconView::setColor(ColorFn color) {
  m_color = std::move(color);
  update();
}

void IconView::setIconSize(int size) {
  m_size = size;
  setFixedSize(m_size, m_size);
  update();
}

QSize IconView::sizeHint() const {
  return {m_size, m_size};
}

void IconView::paintEvent(QPaintEvent*) {
  const AppColors colors = AppColors::of(this);
  QColor color = m_color ? m_color(colors) : colors.label;
  // Disabled overrides even the caller's colour function.
  if (!isEnabled()) color = colors.disabled;
  if (m_glyph == IconGlyph::None) return;
  QPainter painter(this);
  // The scale is part of the cache key, so another pixel ratio gets its own pixmap.
  painter.drawPixmap(0, 0, Icon::cachedPixmap(m_glyph, m_size, color, devicePixelRatioF()));
}
