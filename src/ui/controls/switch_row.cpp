/*
 * Joins a tile and a switch so that a press on either ends in one request to the owner's callback.
 * A request does not touch the stored value; the display changes when the owner calls setValue.
 */
#include "ui/controls/switch_row.h"

#include <QVBoxLayout>

#include "ui/controls/app_tile.h"
#include "ui/controls/pressable.h"
#include "ui/controls/toggle_switch.h"

SwitchRow::SwitchRow(const Options& options, QWidget* parent)
    : QWidget(parent),
      m_value(options.value),
      m_onChanged(options.onChanged),
      m_switch(new ToggleSwitch(options.value)) {
  m_switch->setAccessibleName(options.title);
  connect(m_switch, &ToggleSwitch::toggleRequested, this, &SwitchRow::request);
  m_tile = new AppTile(AppTile::Options{
      .title = options.title,
      .subtitle = options.subtitle,
      .trailing = m_switch,
      .chevron = false,
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_tile);
  applyAction();
}

void SwitchRow::setOnChanged(std::function<void(bool)> onChanged) {
  m_onChanged = std::move(onChanged);
  applyAction();
}

void SwitchRow::applyAction() {
  m_switch->setEnabled(bool(m_onChanged));
  // Without a callback the switch is disabled and the row has no tap action. The tap reads m_value
  // when it happens, so it negates the latest value set.
  m_tile->pressable()->setOnTap(m_onChanged ? std::function<void()>([this] { request(!m_value); }) : nullptr);
}

void SwitchRow::setValue(bool value) {
  m_value = value;
  m_switch->setValue(value);
}

void SwitchRow::request(bool value) {
  if (m_onChanged) m_onChanged(value);
}
