#pragma once

#include <QAccessibleWidget>
#include <QList>

class Segments;

// A segmented control as a tab list: one tab child per segment, named by its label, the chosen one
// selected; the press action of a tab chooses it, as the arrow keys do on the control. The same
// interface stands for the control and for the strip inside it that takes the keyboard focus.
class AccessibleSegments final : public QAccessibleWidget {
 public:
  AccessibleSegments(QWidget* widget, Segments* segments);
  ~AccessibleSegments() override;

  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text t) const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;

  Segments* segments() const;

 private:
  QAccessibleInterface* tab(int index) const;

  Segments* m_segments;
  mutable QList<QAccessible::Id> m_tabs;
};
