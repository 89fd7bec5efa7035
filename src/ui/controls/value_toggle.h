#pragma once

#include <QAbstractButton>

class KeyboardFocus;

// What the kit's checkbox and switch share: they show the value they are given and never flip by
// themselves. A press (or Space) reports the value it asks for through toggleRequested, and the
// owner sets the new value. The look is the subclass's paint.
class ValueToggle : public QAbstractButton {
  Q_OBJECT

 public:
  bool value() const { return isChecked(); }
  virtual void setValue(bool value);

 signals:
  void toggleRequested(bool value);

 protected:
  ValueToggle(bool value, QSize size, QWidget* parent);

  void nextCheckState() override;
  // Whether the keyboard focus ring is to be drawn.
  bool focusShown() const;

 private:
  KeyboardFocus* m_focus;
};
