/*
 * Paints a check box in layers: the rounded box, filled when checked and outlined otherwise, then
 * the focus ring, then the white check mark on top.
 */
#include "ui/controls/tick_box.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/controls/app_colors.h"
#include "ui/controls/focus_ring.h"
#include "ui/controls/icons.h"

namespace {

constexpr qreal kRadius = 5;

}  // namespace

TickBox::TickBox(bool value, QWidget* parent) : ValueToggle(value, {22, 22}, parent) {}

void TickBox::paintEvent(QPaintEvent*) {
  const AppColors colors = AppColors::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Set before any drawing, so it dims every layer.
  if (!isEnabled()) painter.setOpacity(0.45);
  // At the hinted 22 by 22 this leaves an 18 by 18 box; the outline's outer 0.8 stays inside the
  // widget.
  const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
  QPainterPath path;
  path.addRoundedRect(box, kRadius, kRadius);
  if (isChecked()) {
    painter.fillPath(path, colors.tint);
  } else {
    painter.setPen(QPen(colors.tertiary, 1.6));
    painter.drawPath(path);
  }
  if (focusShown())
    FocusRing::paint(painter, box, kRadius, colors, isChecked() ? colors.tint : QColor(Qt::transparent));
  if (isChecked()) Icon::paint(painter, box.adjusted(1, 1, -1, -1), IconGlyph::Check, Qt::white);
}
