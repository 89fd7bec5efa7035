#include "ui/controls/tick_box.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/controls/app_colors.h"
#include "ui/controls/icons.h"

TickBox::TickBox(bool value, QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setChecked(value);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(sizeHint());
}

void TickBox::setValue(bool value) {
  setChecked(value);
  update();
}

QSize TickBox::sizeHint() const {
  return {22, 22};
}

void TickBox::nextCheckState() {
  emit toggleRequested(!isChecked());
}

void TickBox::paintEvent(QPaintEvent*) {
  const AppColors colors = AppColors::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.45);
  const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
  QPainterPath path;
  path.addRoundedRect(box, 5, 5);
  if (isChecked()) {
    painter.fillPath(path, colors.tint);
    Icon::paint(painter, box.adjusted(1, 1, -1, -1), IconGlyph::Check, Qt::white);
  } else {
    painter.setPen(QPen(hasFocus() ? colors.tint : colors.tertiary, 1.6));
    painter.drawPath(path);
  }
}
