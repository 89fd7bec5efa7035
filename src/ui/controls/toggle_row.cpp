/*
 * Joins a tile and a toggle control into one row with a single path for changes: a tap on either
 * ends in request, which only calls onChanged, and the shown value moves when the owner calls
 * setValue.
 */
#include "ui/controls/toggle_row.h"

#include <QVBoxLayout>

#include "ui/controls/app_tile.h"
#include "ui/controls/pressable.h"
#include "ui/controls/value_toggle.h"

ToggleRow::ToggleRow(const Options& options, ValueToggle* control, Place place, QWidget* parent)
    : QWidget(parent), m_value(options.value), m_onChanged(options.onChanged), m_control(control) {
  m_control->setAccessibleName(options.title);
  connect(m_control, &ValueToggle::toggleRequested, this, &ToggleRow::request);
  m_tile = new AppTile(AppTile::Options{
      .title = options.title,
      .subtitle = options.subtitle,
      .leading = place == Place::Leading ? m_control : nullptr,
      .trailing = place == Place::Trailing ? m_control : nullptr,
      .chevron = false,
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_tile);
  applyAction();
}

void ToggleRow::setOnChanged(std::function<void(bool)> onChanged) {
  m_onChanged = std::move(onChanged);
  applyAction();
}

// Must run after each change of m_onChanged, so that control and tile are live or inert together.
// The lambda reads m_value at the moment of the tap, so it negates the current value.
void ToggleRow::applyAction() {
  m_control->setEnabled(bool(m_onChanged));
  m_tile->pressable()->setOnTap(m_onChanged ? std::function<void()>([this] { request(!m_value); }) : nullptr);
}

void ToggleRow::setValue(bool value) {
  m_value = value;
  m_control->setValue(value);
}

void ToggleRow::request(bool value) {
  if (m_onChanged) m_onChanged(value);
}
