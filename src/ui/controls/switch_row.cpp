/*
 * Passes the row a new ToggleSwitch, the type toggle() relies on when it casts control().
 */
#include "ui/controls/switch_row.h"

SwitchRow::SwitchRow(const Options& options, QWidget* parent)
    : ToggleRow(options, new ToggleSwitch(options.value), Place::Trailing, parent) {}
