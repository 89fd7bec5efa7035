/*
 * Wraps a tile whose trailing icon shows whether the row's value equals the group's. A tap just
 * reports the value: the row does not select itself, and its mark changes when setGroupValue is
 * called.
 */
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
      m_check(new IconView(IconGlyph::CheckCircle, 22)) {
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

// A null callback takes the tap action away; otherwise the value is read at the time of the tap.
void ChoiceRow::setOnSelected(std::function<void(const QVariant&)> onSelected) {
  m_tile->pressable()->setOnTap(
      onSelected ? std::function<void()>([this, onSelected] { onSelected(m_value); }) : nullptr);
}

// Two invalid variants compare equal, so a row without a value counts as chosen while the group
// has none.
bool ChoiceRow::isSelected() const {
  return m_value == m_groupValue;
}

void ChoiceRow::setGroupValue(const QVariant& groupValue) {
  m_groupValue = groupValue;
  refresh();
}

void ChoiceRow::refresh() {
  // Every row shows its mark from the start: an empty ring until it is the one chosen, so a list
  // without a choice yet reads as one to choose from.
  const bool selected = isSelected();
  m_check->setGlyph(selected ? IconGlyph::CheckCircle : IconGlyph::RadioButtonUnchecked);
  m_check->setColor(selected ? ColorFn([](const AppColors& c) { return c.tint; })
                             : ColorFn([](const AppColors& c) { return c.secondary; }));
  m_tile->pressable()->setAccessibleName(m_title);
  m_tile->pressable()->setChecked(isSelected());
}
