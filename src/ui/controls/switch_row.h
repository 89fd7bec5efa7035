#pragma once

#include "ui/controls/toggle_row.h"
#include "ui/controls/toggle_switch.h"

// A row with a switch at its end.
class SwitchRow final : public ToggleRow {
  Q_OBJECT

 public:
  explicit SwitchRow(const Options& options, QWidget* parent = nullptr);

  ToggleSwitch* toggle() const { return static_cast<ToggleSwitch*>(control()); }
};
