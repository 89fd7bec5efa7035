/*
 * Filters the control's events and remembers how focus last arrived; shown() combines that memory
 * with the live focus state. Events are only observed, so the control still handles them itself.
 */
#include "ui/controls/keyboard_focus.h"

#include <QFocusEvent>
#include <QWidget>

KeyboardFocus::KeyboardFocus(QWidget* control) : QObject(control), m_control(control) {
  control->installEventFilter(this);
}

bool KeyboardFocus::shown() const {
  return m_fromKeyboard && m_control->hasFocus();
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_control && event->type() == QEvent::FocusIn) {
    switch (static_cast<QFocusEvent*>(event)->reason()) {
      case Qt::TabFocusReason:
      case Qt::BacktabFocusReason:
      case Qt::ShortcutFocusReason:
        m_fromKeyboard = true;
        break;
      // These reasons leave the flag alone: Tab in, switch windows and come back, and focus still
      // shows.
      case Qt::ActiveWindowFocusReason:
      case Qt::PopupFocusReason:
      case Qt::MenuBarFocusReason:
        break;
      default:
        m_fromKeyboard = false;
        break;
    }
    m_control->update();
  } else if (watched == m_control && event->type() == QEvent::FocusOut) {
    m_control->update();
  }
  return false;
}
