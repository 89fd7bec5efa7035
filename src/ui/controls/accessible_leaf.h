#pragma once

#include <QAccessibleInterface>

// An accessible part of a control that has no widget of its own (a segment, a list's row): a
// child of its control's interface with no children itself. Subclasses give its validity, role,
// texts, state and place.
class AccessibleLeaf : public QAccessibleInterface {
 public:
  explicit AccessibleLeaf(QAccessibleInterface* parent) : m_parent(parent) {}

  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_parent->window(); }
  QAccessibleInterface* parent() const override { return m_parent; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}

 private:
  QAccessibleInterface* m_parent;
};
