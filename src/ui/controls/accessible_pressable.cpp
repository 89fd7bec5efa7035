/*
 * Presents a pressable region to assistive technology, working out role, state and texts from the
 * live widget at each query. The role steers the rest: a region that is no control gets Qt's plain
 * widget texts. For a control, an accessible name or description set on the widget wins, and
 * otherwise both are put together from the labels and chips found inside.
 */
#include "ui/controls/accessible_pressable.h"

#include <QAbstractButton>
#include <QLabel>

#include "ui/controls/disclosure.h"
#include "ui/controls/pressable.h"
#include "ui/controls/tone_chip.h"

AccessiblePressable::AccessiblePressable(Pressable* pressable)
    : QAccessibleWidget(pressable, QAccessible::Button) {}

Pressable* AccessiblePressable::pressable() const {
  return static_cast<Pressable*>(widget());
}

QAccessible::Role AccessiblePressable::role() const {
  // Without a tap action the region is no control, only what it holds.
  if (!pressable()->hasAction() && !pressable()->isExpandable() && !pressable()->isCheckable())
    return QAccessible::Client;
  // Checkable is tested before the button case, so a region both checkable and expandable is a
  // radio button, while state() still reports both sets of flags.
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

QStringList AccessiblePressable::texts(const QWidget* within) const {
  QStringList out;
  const auto parts = within->findChildren<QWidget*>();
  for (const QWidget* part : parts) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(part))
      text = label->text();
    else if (const auto* chip = qobject_cast<const ToneChip*>(part))
      text = chip->label();
    if (part->isHidden() || text.trimmed().isEmpty()) continue;
    // A button inside the region speaks for itself.
    bool insideButton = false;
    // Climbs from the part towards the region itself, whichever widget the search began in; a
    // label laid inside a push button is dropped here.
    for (const QWidget* w = part->parentWidget(); w && w != widget(); w = w->parentWidget())
      if (qobject_cast<const QAbstractButton*>(w)) insideButton = true;
    if (!insideButton) out.append(text.trimmed());
  }
  return out;
}

QString AccessiblePressable::synthesizedName() const {
  // A row that opens and closes is named by all of its title; any other region by its first text.
  if (const auto* row = qobject_cast<const Disclosure*>(widget()->parentWidget());
      row && row->tile() == widget() && row->titleWidget()) {
    // texts() looks at descendants and leaves out the title widget itself, so a title that is a
    // bare label is put in front by hand.
    QStringList title = texts(row->titleWidget());
    if (auto* label = qobject_cast<const QLabel*>(row->titleWidget())) title.prepend(label->text().trimmed());
    return title.join(QStringLiteral(", "));
  }
  const QStringList all = texts(widget());
  return all.isEmpty() ? QString() : all.first();
}

QString AccessiblePressable::text(QAccessible::Text t) const {
  if (role() == QAccessible::Client) return QAccessibleWidget::text(t);
  const QWidget* w = widget();
  if (t == QAccessible::Name) {
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    return synthesizedName();
  }
  if (t == QAccessible::Description) {
    if (!w->accessibleDescription().isEmpty()) return w->accessibleDescription();
    const QString name = text(QAccessible::Name);
    // Takes a joined name apart again so that its parts are not repeated: with the name "Router,
    // Online" and the texts Router, Online and 3 faults, the description is "3 faults". Comparing
    // with the whole name as well covers a single text that has a comma of its own.
    const QStringList named = name.split(QStringLiteral(", "));
    QStringList rest;
    for (const QString& part : texts(widget()))
      if (part != name && !named.contains(part)) rest.append(part);
    return rest.join(QStringLiteral(", "));
  }
  return QAccessibleWidget::text(t);
}

QStringList AccessiblePressable::actionNames() const {
  // An expandable or checkable region without a tap action is still a control, but it offers no
  // press.
  if (!pressable()->hasAction() || !widget()->isEnabled()) return {};
  return {pressAction()};
}

void AccessiblePressable::doAction(const QString& actionName) {
  if (actionName == pressAction()) pressable()->press();
}
