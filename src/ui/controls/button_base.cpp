/*
 * Common behaviour of the push buttons: running the action, the busy state, sizing and drawing,
 * with look() supplying the fill and content colours. The enabled state is derived from the action
 * and the busy flag, so a direct setEnabled() lasts only until setAction() or setBusy() next
 * recomputes it. While busy the spinner takes the glyph's place, and the size hints and
 * paintEvent() have to reckon its width alike.
 */
#include "ui/controls/button_base.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "ui/controls/app_text.h"
#include "ui/controls/focus_ring.h"
#include "ui/controls/keyboard_focus.h"
#include "ui/controls/spinner.h"

namespace {

constexpr int kIconSize = 18;
constexpr int kIconGap = 6;
// Spinner and gap take 2 * 8 + 8 = 24 pixels, the same as icon and gap at 18 + 6, so a button with
// both glyph and text keeps its width when it turns busy.
constexpr int kSpinnerRadius = 8;
constexpr int kSpinnerGap = 8;

}  // namespace

ButtonBase::ButtonBase(const QString& label, IconGlyph glyph, std::function<void()> action, Metrics metrics,
                       QWidget* parent)
    : QAbstractButton(parent),
      m_action(std::move(action)),
      m_glyph(glyph),
      m_metrics(metrics),
      m_spin(new QVariantAnimation(this)),
      m_focus(new KeyboardFocus(this)) {
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Maximum lets a layout shrink the button below its hint, down to minimumSizeHint(), but not
  // stretch it.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  m_spin->setStartValue(0.0);
  m_spin->setEndValue(360.0);
  m_spin->setDuration(900);
  // Loops until stop(): one full turn of 360 degrees every 900 ms, with a repaint at each value.
  m_spin->setLoopCount(-1);
  connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
  connect(this, &QAbstractButton::clicked, this, &ButtonBase::runAction);
  updateEnabled();
}

void ButtonBase::setAction(std::function<void()> action) {
  m_action = std::move(action);
  updateEnabled();
}

void ButtonBase::setBusy(bool busy) {
  if (m_busy == busy) return;
  m_busy = busy;
  if (m_busy)
    m_spin->start();
  else
    m_spin->stop();
  updateEnabled();
  // A button without a glyph grows by 24 pixels for the spinner, so the layout has to ask for its
  // size again.
  updateGeometry();
  update();
}

void ButtonBase::setLabel(const QString& label) {
  setText(label);
  setAccessibleName(label);
  updateGeometry();
}

void ButtonBase::setGlyph(IconGlyph glyph) {
  m_glyph = glyph;
  updateGeometry();
  update();
}

void ButtonBase::updateEnabled() {
  setEnabled(m_action && !m_busy);
}

void ButtonBase::runAction() {
  // A press that slipped through while busy or without an action does nothing.
  if (m_busy || !m_action) return;
  // Runs a copy, because the action may call setAction() or delete the button, which would destroy
  // the stored function in mid-call. No member is touched afterwards.
  const auto action = m_action;
  action();
}

QFont ButtonBase::labelFont() const {
  return AppText::systemFont(m_metrics.fontSize, m_metrics.fontWeight, -0.2);
}

QSize ButtonBase::sizeHint() const {
  const QFontMetrics metrics(labelFont());
  // With a 60 pixel label, padding of 16 and a glyph, the width is 60 + 32 + 24 = 116. An icon
  // without text drops the gap.
  int width = metrics.horizontalAdvance(text()) + 2 * m_metrics.paddingH;
  if (m_busy)
    width += 2 * kSpinnerRadius + kSpinnerGap;
  else if (m_glyph != IconGlyph::None)
    width += kIconSize + (text().isEmpty() ? 0 : kIconGap);
  return {width, m_metrics.height};
}

QSize ButtonBase::minimumSizeHint() const {
  const int lead =
      m_busy ? 2 * kSpinnerRadius + kSpinnerGap : (m_glyph != IconGlyph::None ? kIconSize + kIconGap : 0);
  // Leaves 24 pixels for a shortened label, but never asks for more than the full hint when the
  // label is short.
  return {qMin(sizeHint().width(), 2 * m_metrics.paddingH + lead + 24), m_metrics.height};
}

void ButtonBase::paintEvent(QPaintEvent*) {
  const AppColors colors = AppColors::of(this);
  const Look look = this->look(colors);
  // A busy button is disabled too, yet it is faded less than one that has no action.
  const bool inert = !isEnabled() && !m_busy;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath shape;
  shape.addRoundedRect(box, m_metrics.radius, m_metrics.radius);
  painter.save();
  if (inert || m_busy) painter.setOpacity(inert ? 0.45 : 0.8);
  if (look.fill.alpha() > 0) painter.fillPath(shape, look.fill);
  if (isEnabled() && (isDown() || m_hovered)) {
    // A mostly opaque fill is darkened in the light appearance and lightened in the dark one; over
    // a faint or absent fill the content colour serves as the overlay.
    const bool onFill = look.fill.alpha() > 128;
    QColor overlay =
        onFill ? QColor(colors.dark ? 255 : 0, colors.dark ? 255 : 0, colors.dark ? 255 : 0) : look.content;
    overlay.setAlphaF(isDown() ? 0.16f : 0.08f);
    painter.fillPath(shape, overlay);
  }

  const QFont font = labelFont();
  const QFontMetrics metrics(font);
  // Must match the extra width in sizeHint(); if it were larger here, a label would be cut short
  // even at the preferred size.
  const int lead = m_busy ? 2 * kSpinnerRadius + kSpinnerGap
                          : (m_glyph != IconGlyph::None ? kIconSize + (text().isEmpty() ? 0 : kIconGap) : 0);
  const int available = width() - 2 * m_metrics.paddingH - lead;
  // elidedText ignores the font's letter spacing, so it is asked only when the label does not fit.
  const QString shown = metrics.horizontalAdvance(text()) <= available
                            ? text()
                            : metrics.elidedText(text(), Qt::ElideRight, qMax(0, available));
  const int rowWidth = lead + metrics.horizontalAdvance(shown);
  // Centres lead and label as one group: at width 120 with a lead of 24 and text of 60, drawing
  // starts at 18.
  qreal x = (width() - rowWidth) / 2.0;
  const qreal midY = height() / 2.0;
  if (m_busy) {
    Spinner::paintArc(painter, QRectF(x, midY - kSpinnerRadius, 2 * kSpinnerRadius, 2 * kSpinnerRadius),
                      look.content, m_spin->currentValue().toReal());
    x += 2 * kSpinnerRadius + kSpinnerGap;
  } else if (m_glyph != IconGlyph::None) {
    Icon::paint(painter, QRectF(x, midY - kIconSize / 2.0, kIconSize, kIconSize), m_glyph, look.content);
    x += kIconSize + kIconGap;
  }
  painter.setFont(font);
  painter.setPen(look.content);
  painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   shown);
  // Ends the faded opacity, so the focus ring is drawn at full strength.
  painter.restore();

  if (m_focus->shown()) FocusRing::paint(painter, box, m_metrics.radius, colors, look.fill);
}

void ButtonBase::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) update();
}

void ButtonBase::enterEvent(QEnterEvent* event) {
  // Recorded even if the button is disabled; paintEvent() checks the enabled state, so the
  // highlight can return as soon as a busy spell ends under the pointer.
  m_hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ButtonBase::leaveEvent(QEvent* event) {
  m_hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}
