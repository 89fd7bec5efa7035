/*
 * Paints an indeterminate activity ring whose angle comes from a looping animation. Showing the
 * widget starts the animation and hiding it stops it; in between, each new value requests a
 * repaint, and the paint handler reads the current angle. The drawing itself is a static function,
 * so it needs no widget.
 */
#include "ui/controls/spinner.h"

#include <QPainter>
#include <QVariantAnimation>

Spinner::Spinner(int radius, ColorFn color, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_color(std::move(color)), m_rotation(new QVariantAnimation(this)) {
  setFixedSize(sizeHint());
  setAttribute(Qt::WA_TransparentForMouseEvents);
  m_rotation->setStartValue(0.0);
  m_rotation->setEndValue(360.0);
  m_rotation->setDuration(900);
  m_rotation->setLoopCount(-1);
  connect(m_rotation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::setColor(ColorFn color) {
  m_color = std::move(color);
  update();
}

QSize Spinner::sizeHint() const {
  return {m_radius * 2, m_radius * 2};
}

void Spinner::paintArc(QPainter& painter, const QRectF& rect, const QColor& color, qreal angle) {
  // The ring is inset by half its stroke so that the pen stays inside the rectangle. A width of 16
  // gives a stroke of 2, while 10 would give 1.25 and is raised to 1.5.
  const qreal stroke = qMax<qreal>(1.5, rect.width() / 8);
  const QRectF ring = rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QColor faint = color;
  faint.setAlphaF(color.alphaF() * 0.2f);
  painter.setPen(QPen(faint, stroke));
  painter.drawEllipse(ring);
  painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
  // Qt counts sixteenths of a degree anticlockwise from three o'clock. Angle 0 therefore starts at
  // the top, 90 at the right, and the negative span runs 100 degrees clockwise.
  painter.drawArc(ring, int((90 - angle) * 16), -100 * 16);
  painter.restore();
}

void Spinner::paintEvent(QPaintEvent*) {
  const AppColors colors = AppColors::of(this);
  QPainter painter(this);
  paintArc(painter, QRectF(rect()), m_color ? m_color(colors) : colors.secondary,
           m_rotation->currentValue().toReal());
}

void Spinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  m_rotation->start();
}

void Spinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  m_rotation->stop();
}
