#include "ui/controls/accessible_pressable.h"

#include <QAbstractButton>
#include <QLabel>

#include "ui/controls/pressable.h"

AccessiblePressable::AccessiblePressable(Pressable* pressable)
    : QAccessibleWidget(pressable, QAccessible::Button) {}

Pressable* AccessiblePressable::pressable() const {
  return static_cast<Pressable*>(widget());
}

QAccessible::Role AccessiblePressable::role() const {
  // Without a tap action the region is no control, only what it holds.
  if (!pressable()->hasAction() && !pressable()->isExpandable() && !pressable()->isCheckable())
    return QAccessible::Client;
  if (pressable()->isCheckable()) return QAccessible::RadioButton;
  return QAccessible::Button;
}

QAccessible::State AccessiblePressable::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  const Pressable* p = pressable();
  if (p->isExpandable()) {
    state.expandable = true;
    state.expanded = p->isExpanded();
    state.collapsed = !p->isExpanded();
  }
  if (p->isCheckable()) {
    state.checkable = true;
    state.checked = p->isChecked();
  }
  if (p->isPressed()) state.pressed = true;
  return state;
}

QStringList AccessiblePressable::texts() const {
  QStringList out;
  const auto labels = widget()->findChildren<QLabel*>();
  for (const QLabel* label : labels) {
    if (label->isHidden() || label->text().trimmed().isEmpty()) continue;
    // A button inside the region speaks for itself.
    bool insideButton = false;
    for (const QWidget* w = label->parentWidget(); w && w != widget(); w = w->parentWidget())
      if (qobject_cast<const QAbstractButton*>(w)) insideButton = true;
    if (!insideButton) out.append(label->text().trimmed());
  }
  return out;
}

QString AccessiblePressable::text(QAccessible::Text t) const {
  if (role() == QAccessible::Client) return QAccessibleWidget::text(t);
  const QWidget* w = widget();
  if (t == QAccessible::Name) {
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    const QStringList all = texts();
    return all.isEmpty() ? QString() : all.first();
  }
  if (t == QAccessible::Description) {
    if (!w->accessibleDescription().isEmpty()) return w->accessibleDescription();
    QStringList rest = texts();
    rest.removeAll(text(QAccessible::Name));
    return rest.join(QStringLiteral(", "));
  }
  return QAccessibleWidget::text(t);
}

QStringList AccessiblePressable::actionNames() const {
  if (!pressable()->hasAction() || !widget()->isEnabled()) return {};
  return {pressAction()};
}

void AccessiblePressable::doAction(const QString& actionName) {
  if (actionName == pressAction()) pressable()->press();
}
