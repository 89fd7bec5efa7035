#pragma once

#include <QObject>

class QWidget;

// Tells whether a control's focus should be shown: it has focus and the focus came from the
// keyboard (Tab, Shift+Tab or a shortcut), not from a click. Focus that returns with the window or
// after a popup keeps the way it came before. Repaints the control when that changes.
class KeyboardFocus final : public QObject {
  Q_OBJECT

 public:
  explicit KeyboardFocus(QWidget* control);

  bool shown() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* m_control;
  bool m_fromKeyboard = false;
};
