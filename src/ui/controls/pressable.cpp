/*
 * Turns pointer, key and programmatic presses on a wrapped child into one action. A left press
 * sets m_pressed and starts the animation, whose values pass through setPressLevel into
 * m_pressLevel, which the overlay reads when it paints. A release inside the widget ends in
 * activate, which key presses and press() reach directly. applyInteractivity keeps the focus
 * policy, cursor and property in step with the action and the enabled state, so it runs after
 * either changes.
 */
#include "ui/controls/pressable.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "ui/controls/app_colors.h"
#include "ui/controls/focus_ring.h"
#include "ui/controls/keyboard_focus.h"

namespace {

constexpr int kPressAnimationMs = 90;

}  // namespace

// Drawn above the child; it never takes the pointer.
class PressableOverlay final : public QWidget {
 public:
  explicit PressableOverlay(Pressable* owner) : QWidget(owner), m_owner(owner) {
    // Clicks pass through to the widgets below, although the overlay covers them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const bool focusRing = m_owner->m_focus->shown() && m_owner->hasAction();
    if (m_owner->m_pressLevel <= 0 && !focusRing) return;
    const AppColors colors = AppColors::of(m_owner);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_owner->m_radius, m_owner->m_radius);
    if (m_owner->m_pressLevel > 0) {
      QColor fill = colors.systemFill;
      // Scales the fill's own alpha, so a level of 0.5 shows half its normal opacity.
      fill.setAlphaF(float(fill.alphaF() * m_owner->m_pressLevel));
      painter.fillPath(path, fill);
    }
    if (focusRing) FocusRing::paint(painter, QRectF(rect()), m_owner->m_radius, colors);
  }

 private:
  Pressable* m_owner;
};

Pressable::Pressable(QWidget* child, const Options& options, QWidget* parent)
    : QWidget(parent),
      m_child(child),
      m_onTap(options.onTap),
      m_radius(options.radius),
      m_animation(new QVariantAnimation(this)),
      m_focus(new KeyboardFocus(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (m_child) layout->addWidget(m_child);
  // The overlay stays out of the layout, so it can cover the child rather than sit below it. It
  // must exist before applyInteractivity, which updates it.
  m_overlay = new PressableOverlay(this);
  m_overlay->raise();
  m_animation->setDuration(kPressAnimationMs);
  connect(m_animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setPressLevel(value.toReal()); });
  applyInteractivity();
}

void Pressable::setOnTap(std::function<void()> onTap) {
  m_onTap = std::move(onTap);
  applyInteractivity();
}

void Pressable::applyInteractivity() {
  const bool active = hasAction() && isEnabled();
  setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
  if (active)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  // Marks the region so that selectable-text wrappers leave its labels clickable.
  setProperty("orvelTappable", hasAction());
  // Losing the action or being disabled in mid-press cancels the press, so the fade runs back and
  // the later release does not tap.
  if (!active) setPressed(false);
  m_overlay->update();
}

void Pressable::setExpanded(bool expanded) {
  // The first call also counts as a change, even with false, because the control only now becomes
  // expandable.
  const bool changed = !m_expandable || m_expanded != expanded;
  m_expandable = true;
  m_expanded = expanded;
  if (!changed) return;
  // The event's state flags name what changed, not the new values; expanded and collapsed flip
  // together, so both are set.
  QAccessible::State states;
  states.expanded = true;
  states.collapsed = true;
  QAccessibleStateChangeEvent event(this, states);
  QAccessible::updateAccessibility(&event);
}

void Pressable::setChecked(bool checked) {
  const bool changed = !m_checkable || m_checked != checked;
  m_checkable = true;
  m_checked = checked;
  if (!changed) return;
  QAccessible::State states;
  states.checked = true;
  QAccessibleStateChangeEvent event(this, states);
  QAccessible::updateAccessibility(&event);
}

void Pressable::setPressLevel(qreal level) {
  m_pressLevel = level;
  m_overlay->update();
}

void Pressable::setPressed(bool pressed) {
  if (m_pressed == pressed) return;
  m_pressed = pressed;
  m_animation->stop();
  // Starts from the current level, so a press interrupted at 0.4 fades from 0.4 to 0 without a
  // jump.
  m_animation->setStartValue(m_pressLevel);
  m_animation->setEndValue(pressed ? 1.0 : 0.0);
  m_animation->start();
}

void Pressable::activate() {
  if (!hasAction() || !isEnabled()) return;
  emit tapped();
  // The action may destroy this control (a screen rebuilt, a dialog closed), so it runs from a copy.
  const auto action = m_onTap;
  action();
}

void Pressable::mousePressEvent(QMouseEvent* event) {
  if (!hasAction() || event->button() != Qt::LeftButton) {
    // An ignored press goes on to the parent widget.
    event->ignore();
    return;
  }
  setPressed(true);
  event->accept();
}

void Pressable::mouseMoveEvent(QMouseEvent* event) {
  if (!hasAction()) {
    event->ignore();
    return;
  }
  // Dragging outside cancels the press for good: only a new mouse press sets it again, so coming
  // back does not tap.
  if (m_pressed && !rect().contains(event->position().toPoint())) setPressed(false);
}

void Pressable::mouseReleaseEvent(QMouseEvent* event) {
  if (!hasAction() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // Read before setPressed clears it, since the tap depends on the press having survived until the
  // release.
  const bool wasPressed = m_pressed;
  setPressed(false);
  if (wasPressed && rect().contains(event->position().toPoint())) activate();
}

void Pressable::keyPressEvent(QKeyEvent* event) {
  // A held key activates once; its repeats go to the base handler.
  if (hasAction() && !event->isAutoRepeat() &&
      (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
       event->key() == Qt::Key_Select)) {
    activate();
    return;
  }
  QWidget::keyPressEvent(event);
}

void Pressable::focusInEvent(QFocusEvent* event) {
  m_overlay->update();
  QWidget::focusInEvent(event);
}

void Pressable::focusOutEvent(QFocusEvent* event) {
  // Without this, a press cut short by a focus change would leave the highlight on.
  setPressed(false);
  m_overlay->update();
  QWidget::focusOutEvent(event);
}

void Pressable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout manages the overlay, so its size has to follow by hand.
  m_overlay->setGeometry(rect());
  m_overlay->raise();
}

void Pressable::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) applyInteractivity();
}
