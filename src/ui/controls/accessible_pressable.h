#pragma once

#include <QAccessibleWidget>

class Pressable;

// A pressable region as a button: named by its accessible name or else by the first text inside
// it, described by the rest of that text; a region that opens and closes reports itself expandable
// and expanded or collapsed, one of a group reports checked or not. The press action runs its tap.
// A region without a tap action is no control and reads as a plain container.
class AccessiblePressable final : public QAccessibleWidget {
 public:
  explicit AccessiblePressable(Pressable* pressable);

  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text t) const override;
  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;

 private:
  Pressable* pressable() const;
  // The texts of the labels and chips inside within, in the order they were made.
  QStringList texts(const QWidget* within) const;
  QString synthesizedName() const;
};
