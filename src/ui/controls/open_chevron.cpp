/*
 * Paints one right-pointing chevron turned to the closed or open angle; setOpen switches between
 * them at once and repaints only on a real change.
 */
#include "ui/controls/open_chevron.h"

#include <QPainter>

#include "ui/controls/app_colors.h"
#include "ui/controls/icons.h"

OpenChevron::OpenChevron(Turns turns, QWidget* parent) : QWidget(parent), m_turns(turns) {
  setFixedSize(16, 16);
}

void OpenChevron::setOpen(bool open) {
  if (open == m_open) return;
  m_open = open;
  update();
}

void OpenChevron::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // With the origin at the centre, the rotation turns the glyph in place.
  painter.translate(width() / 2.0, height() / 2.0);
  painter.rotate(m_open ? m_turns.open : m_turns.closed);
  Icon::paint(painter, QRectF(-8, -8, 16, 16), IconGlyph::ChevronRight, AppColors::of(this).tertiary);
}
