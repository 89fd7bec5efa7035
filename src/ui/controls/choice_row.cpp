#include "ui/controls/choice_row.h"

#include <QVBoxLayout>

#include "ui/controls/app_tile.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/pressable.h"

ChoiceRow::ChoiceRow(const Options& options, QWidget* parent)
    : QWidget(parent),
      m_value(options.value),
      m_groupValue(options.groupValue),
      m_title(options.title),
      m_check(new IconView(IconGlyph::Check, 22, [](const AppColors& c) { return c.tint; })) {
  m_tile = new AppTile(AppTile::Options{
      .title = options.title,
      .subtitle = options.subtitle,
      .trailing = m_check,
      .chevron = false,
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_tile);
  setOnSelected(options.onSelected);
  refresh();
}

void ChoiceRow::setOnSelected(std::function<void(const QVariant&)> onSelected) {
  m_tile->pressable()->setOnTap(
      onSelected ? std::function<void()>([this, onSelected] { onSelected(m_value); }) : nullptr);
}

bool ChoiceRow::isSelected() const {
  return m_value == m_groupValue;
}

void ChoiceRow::setGroupValue(const QVariant& groupValue) {
  m_groupValue = groupValue;
  refresh();
}

void ChoiceRow::refresh() {
  // The box keeps its width when empty so that titles line up down the list.
  m_check->setGlyph(isSelected() ? IconGlyph::Check : IconGlyph::None);
  m_tile->pressable()->setAccessibleName(m_title);
  m_tile->pressable()->setChecked(isSelected());
}
