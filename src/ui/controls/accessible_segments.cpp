/*
 * Exposes a segmented control as a tab list whose tabs have no widgets. The list makes its tabs on
 * demand, registers them with Qt and holds them by id until its destructor deletes them. A tab
 * reads its label, place and selection from the control at query time, takes its focus and enabled
 * state from the list, and passes a press on to the control.
 */
#include "ui/controls/accessible_segments.h"

#include <QPointer>

#include "ui/controls/accessible_leaf.h"
#include "ui/controls/segments.h"

namespace {

// One segment of the control; it has no widget of its own.
class AccessibleSegment final : public AccessibleLeaf, public QAccessibleActionInterface {
 public:
  AccessibleSegment(AccessibleSegments* list, Segments* segments, int index)
      : AccessibleLeaf(list), m_list(list), m_segments(segments), m_index(index) {}

  // The list does not drop tabs when segments go: if the count falls from 4 to 3, the tab with
  // index 3 stays registered but turns invalid. The guarded pointer covers the control being
  // destroyed first.
  bool isValid() const override { return !m_segments.isNull() && m_index < m_segments->count(); }
  QAccessible::Role role() const override { return QAccessible::PageTab; }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name) return m_segments->label(m_index);
    return {};
  }

  QRect rect() const override {
    if (!isValid()) return {};
    const QRect local = m_segments->segmentRect(m_index);
    // Accessible rectangles are in screen coordinates, and childAt() compares its point with them
    // as they are.
    return QRect(m_segments->mapToGlobal(local.topLeft()), local.size());
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) return state;
    const QAccessible::State list = m_list->state();
    // A segment lying wholly outside the control's own rectangle counts as invisible even while
    // the control is shown.
    state.invisible = list.invisible || !m_segments->segmentRect(m_index).intersects(m_segments->rect());
    state.disabled = list.disabled;
    state.selectable = true;
    state.focusable = list.focusable;
    const bool chosen = m_segments->selectedIndex() == m_index;
    state.selected = chosen;
    // The keyboard focus belongs to a widget, which a tab lacks, so the chosen tab reports the
    // list's focus as its own.
    state.focused = chosen && list.focused;
    return state;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid()) m_segments->choose(m_index);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // Qt reaches the press action through this cast; without it the tab would offer none.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

 private:
  AccessibleSegments* m_list;
  QPointer<Segments> m_segments;
  int m_index;
};

}  // namespace

AccessibleSegments::AccessibleSegments(QWidget* widget, Segments* segments)
    : QAccessibleWidget(widget, QAccessible::PageTabList), m_segments(segments) {}

AccessibleSegments::~AccessibleSegments() {
  // The tabs have no QObject whose destruction would clear them from Qt's registry, so they are
  // deleted here by id.
  for (QAccessible::Id id : std::as_const(m_tabs)) QAccessible::deleteAccessibleInterface(id);
}

Segments* AccessibleSegments::segments() const {
  return m_segments;
}

QAccessible::Role AccessibleSegments::role() const {
  return QAccessible::PageTabList;
}

QAccessible::State AccessibleSegments::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  // The control hands its focus to the strip inside; either one stands for the whole.
  const QWidget* focusTarget = m_segments->focusProxy() ? m_segments->focusProxy() : m_segments;
  state.focusable = focusTarget->focusPolicy() != Qt::NoFocus;
  state.focused = focusTarget->hasFocus();
  return state;
}

QString AccessibleSegments::text(QAccessible::Text t) const {
  if (t == QAccessible::Name) {
    if (!m_segments->accessibleName().isEmpty()) return m_segments->accessibleName();
    const int chosen = m_segments->selectedIndex();
    return chosen >= 0 ? m_segments->label(chosen) : QString();
  }
  if (t == QAccessible::Description) return m_segments->accessibleDescription();
  return QAccessibleWidget::text(t);
}

int AccessibleSegments::childCount() const {
  return m_segments->count();
}

QAccessibleInterface* AccessibleSegments::tab(int index) const {
  if (index < 0 || index >= m_segments->count()) return nullptr;
  // Fills the gap up to the index asked for, so that position and segment index stay equal: with
  // one tab held, tab(2) makes those for 1 and 2. Later calls return the same interface, which the
  // pointer comparison in indexOfChild() needs.
  while (m_tabs.size() <= index) {
    auto* made = new AccessibleSegment(const_cast<AccessibleSegments*>(this), m_segments, int(m_tabs.size()));
    m_tabs.append(QAccessible::registerAccessibleInterface(made));
  }
  return QAccessible::accessibleInterface(m_tabs.at(index));
}

QAccessibleInterface* AccessibleSegments::child(int index) const {
  return tab(index);
}

int AccessibleSegments::indexOfChild(const QAccessibleInterface* child) const {
  for (int i = 0; i < childCount(); ++i)
    if (tab(i) == child) return i;
  return -1;
}

QAccessibleInterface* AccessibleSegments::childAt(int x, int y) const {
  for (int i = 0; i < childCount(); ++i)
    if (tab(i)->rect().contains(x, y)) return tab(i);
  return nullptr;
}

QAccessibleInterface* AccessibleSegments::focusChild() const {
  // With focus but a negative selected index, tab() returns null.
  return state().focused ? tab(m_segments->selectedIndex()) : nullptr;
}
