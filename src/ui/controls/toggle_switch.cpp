/*
 * Animates and paints a switch from one number, m_position, between 0 (off) and 1 (on). A new
 * value changes the checked state at once, while the animation moves the position and asks for a
 * repaint at each step. Painting derives both the track's colour and the knob's place from that
 * position.
 */
#include "ui/controls/toggle_switch.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "ui/controls/app_colors.h"
#include "ui/controls/focus_ring.h"

ToggleSwitch::ToggleSwitch(bool value, QWidget* parent)
    : ValueToggle(value, {46, 28}, parent),
      m_knob(new QVariantAnimation(this)),
      m_position(value ? 1.0 : 0.0) {
  m_knob->setDuration(150);
  connect(m_knob, &QVariantAnimation::valueChanged, this, [this](const QVariant& position) {
    m_position = position.toReal();
    update();
  });
}

void ToggleSwitch::setValue(bool value) {
  if (value == isChecked()) return;
  setChecked(value);
  m_knob->stop();
  // Starts from where the knob is drawn now: switched back at 0.6, it slides from 0.6 and does not
  // jump to an end first.
  m_knob->setStartValue(m_position);
  m_knob->setEndValue(value ? 1.0 : 0.0);
  m_knob->start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  const AppColors colors = AppColors::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.45);
  const QRectF track = QRectF(rect()).adjusted(1, 2, -1, -2);
  const qreal r = track.height() / 2;
  QPainterPath trackPath;
  trackPath.addRoundedRect(track, r, r);
  QColor off = colors.systemFill;
  QColor on = colors.tint;
  const qreal p = m_position;
  const QColor fill = QColor::fromRgbF(float(off.redF() + (on.redF() - off.redF()) * p),
                                       float(off.greenF() + (on.greenF() - off.greenF()) * p),
                                       float(off.blueF() + (on.blueF() - off.blueF()) * p),
                                       float(off.alphaF() + (on.alphaF() - off.alphaF()) * p));
  painter.fillPath(trackPath, fill);
  if (focusShown()) FocusRing::paint(painter, track, r, colors, fill);
  const qreal knobD = track.height() - 4;
  // At 46 by 28 the track is 44 wide and 24 high and the knob 20 across, so x runs from 3 (off) to
  // 23 (on), 2 inside the track at either end.
  const qreal x = track.left() + 2 + (track.width() - knobD - 4) * p;
  const QRectF knob(x, track.top() + 2, knobD, knobD);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 40));
  painter.drawEllipse(knob.translated(0, 0.8));
  painter.setBrush(Qt::white);
  painter.drawEllipse(knob);
}
