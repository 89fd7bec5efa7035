/*
 * Leaves the checked state to the owner: a click only emits a request, and setValue makes the
 * change.
 */
#include "ui/controls/value_toggle.h"

#include "ui/controls/keyboard_focus.h"

ValueToggle::ValueToggle(bool value, QSize size, QWidget* parent)
    : QAbstractButton(parent), m_focus(new KeyboardFocus(this)) {
  setCheckable(true);
  setChecked(value);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(size);
}

void ValueToggle::setValue(bool value) {
  if (value == isChecked()) return;
  setChecked(value);
  update();
}

// QAbstractButton calls this on a click; without a call to the base version the checked state
// stays as it was.
void ValueToggle::nextCheckState() {
  emit toggleRequested(!isChecked());
}

bool ValueToggle::focusShown() const {
  return m_focus->shown();
}
