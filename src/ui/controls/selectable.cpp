/*
 * Turns on mouse selection for labels below the wrapper, except in tappable regions, and takes it
 * back from labels it changed if their region becomes tappable. Event filters on the widgets found
 * report new children and property changes, and these queue another scan.
 */
#include "ui/controls/selectable.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

Selectable::Selectable(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (m_child) layout->addWidget(m_child);
  scan();
}

// One scan serves a burst of changes. It waits for the event loop because ChildAdded can arrive
// before the child is fully constructed.
void Selectable::scheduleScan() {
  if (m_scanQueued) return;
  m_scanQueued = true;
  QTimer::singleShot(0, this, [this] {
    m_scanQueued = false;
    scan();
  });
}

bool Selectable::insideTappable(const QWidget* widget) const {
  // Starts at the widget itself and stops below this wrapper, so tappable ancestors further out do
  // not count.
  for (const QWidget* w = widget; w && w != this; w = w->parentWidget()) {
    if (w->property("orvelTappable").toBool() || qobject_cast<const QAbstractButton*>(w)) return true;
  }
  return false;
}

void Selectable::scan() {
  installEventFilter(this);
  const auto widgets = findChildren<QWidget*>();
  for (QWidget* widget : widgets) {
    if (!widget->property("orvelSelectableWatched").toBool()) {
      // Marked before the filter is installed, so the mark itself does not queue a scan.
      widget->setProperty("orvelSelectableWatched", true);
      widget->installEventFilter(this);
    }
    auto* label = qobject_cast<QLabel*>(widget);
    if (!label || label->textFormat() == Qt::RichText) continue;
    const bool madeSelectable = label->property("orvelMadeSelectable").toBool();
    if (insideTappable(label)) {
      // A region that became tappable after the label was made selectable gets its presses back.
      if (madeSelectable) {
        label->setTextInteractionFlags(label->textInteractionFlags() & ~Qt::TextSelectableByMouse);
        label->setProperty("orvelMadeSelectable", false);
      }
      continue;
    }
    // A label that was already selectable stays unmarked, so the branch above never strips its
    // flag.
    if (!madeSelectable && !(label->textInteractionFlags() & Qt::TextSelectableByMouse)) {
      label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
      // Text selected with the mouse is no stop of the Tab key.
      label->setFocusPolicy(Qt::NoFocus);
      label->setProperty("orvelMadeSelectable", true);
    }
  }
}

bool Selectable::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::ChildAdded || event->type() == QEvent::DynamicPropertyChange) scheduleScan();
  return false;
}
