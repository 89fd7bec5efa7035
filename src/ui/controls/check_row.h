#pragma once

#include "ui/controls/tick_box.h"
#include "ui/controls/toggle_row.h"

// A row with a checkbox at its start. The row is the one Tab stop; the box answers the pointer.
class CheckRow final : public ToggleRow {
  Q_OBJECT

 public:
  explicit CheckRow(const Options& options, QWidget* parent = nullptr);

  TickBox* checkBox() const { return static_cast<TickBox*>(control()); }
};
