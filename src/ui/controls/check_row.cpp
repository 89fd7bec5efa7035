#include "ui/controls/check_row.h"

#include <QVBoxLayout>

#include "ui/controls/app_tile.h"
#include "ui/controls/pressable.h"
#include "ui/controls/tick_box.h"

CheckRow::CheckRow(const Options& options, QWidget* parent)
    : QWidget(parent),
      m_value(options.value),
      m_onChanged(options.onChanged),
      m_box(new TickBox(options.value)) {
  m_box->setAccessibleName(options.title);
  // The row is the one Tab stop and shows the focus; the box answers the pointer only.
  m_box->setFocusPolicy(Qt::NoFocus);
  connect(m_box, &TickBox::toggleRequested, this, &CheckRow::request);
  m_tile = new AppTile(AppTile::Options{
      .title = options.title,
      .subtitle = options.subtitle,
      .leading = m_box,
      .chevron = false,
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_tile);
  applyAction();
}

void CheckRow::setOnChanged(std::function<void(bool)> onChanged) {
  m_onChanged = std::move(onChanged);
  applyAction();
}

void CheckRow::applyAction() {
  m_box->setEnabled(bool(m_onChanged));
  m_tile->pressable()->setOnTap(m_onChanged ? std::function<void()>([this] { request(!m_value); }) : nullptr);
}

void CheckRow::setValue(bool value) {
  m_value = value;
  m_box->setValue(value);
}

void CheckRow::request(bool value) {
  if (m_onChanged) m_onChanged(value);
}
