/*
 * Builds a toggle row whose leading control is a tick box that takes no keyboard focus.
 */
#include "ui/controls/check_row.h"

namespace {

TickBox* unfocusedBox(bool value) {
  auto* box = new TickBox(value);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

}  // namespace

CheckRow::CheckRow(const Options& options, QWidget* parent)
    : ToggleRow(options, unfocusedBox(options.value), Place::Leading, parent) {}
