/*
 * Draws a square icon button by hand and runs a replaceable callback when it is clicked.
 * setAction() ties the enabled state and the cursor to whether a callback is set. Hover is tracked
 * in the enter and leave handlers, the pressed state comes from QAbstractButton, and paintEvent()
 * combines them with keyboard focus.
 */
#include "ui/controls/icon_action.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/controls/app_colors.h"
#include "ui/controls/focus_ring.h"
#include "ui/controls/hint.h"
#include "ui/controls/keyboard_focus.h"

namespace {

constexpr int kIconSize = 22;
constexpr int kPadding = 6;
constexpr int kMinSide = 36;
constexpr qreal kRadius = 9;

}  // namespace

IconAction::IconAction(const Options& options, QWidget* parent)
    : QAbstractButton(parent), m_glyph(options.icon), m_focus(new KeyboardFocus(this)) {
  setAccessibleName(options.hint);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(sizeHint());
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (!m_action) return;
    // The local copy keeps the callable alive if the action calls setAction() and so replaces
    // m_action while running.
    const auto action = m_action;
    action();
  });
  setAction(options.onPressed);
  Hint::wrap(this, options.hint);
}

void IconAction::setAction(std::function<void()> action) {
  m_action = std::move(action);
  setEnabled(bool(m_action));
  if (m_action)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  update();
}

QSize IconAction::sizeHint() const {
  // The icon with its padding needs 22 + 2 * 6 = 34, so the minimum of 36 decides the side.
  const int side = qMax(kMinSide, kIconSize + 2 * kPadding);
  return {side, side};
}

void IconAction::paintEvent(QPaintEvent*) {
  const AppColors colors = AppColors::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath shape;
  shape.addRoundedRect(box, kRadius, kRadius);
  if (isEnabled() && (isDown() || m_hovered)) {
    QColor overlay = colors.tint;
    // Pressed wins over hovered, giving 18% tint rather than 9%.
    overlay.setAlphaF(isDown() ? 0.18f : 0.09f);
    painter.fillPath(shape, overlay);
  }
  const QRectF iconRect((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
  // The icon's colour depends on the action rather than on isEnabled(), so a button disabled from
  // elsewhere keeps its tint.
  Icon::paint(painter, iconRect, m_glyph, m_action ? colors.tint : colors.disabled);
  // Drawn last so that the overlay and icon cannot cover it; with no fill passed, the ring is in
  // the tint colour without a halo.
  if (m_focus->shown()) FocusRing::paint(painter, box, kRadius, colors);
}

void IconAction::enterEvent(QEnterEvent* event) {
  m_hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void IconAction::leaveEvent(QEvent* event) {
  m_hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}
