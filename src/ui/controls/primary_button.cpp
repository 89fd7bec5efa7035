/*
 * Gives ButtonBase a solid fill, danger or filledOf, under white content; label, icon, action and
 * busy state are handed to the base.
 */
#include "ui/controls/primary_button.h"

PrimaryButton::PrimaryButton(const Options& options, QWidget* parent)
    : ButtonBase(options.label, options.icon, options.onPressed, kFilledMetrics, parent),
      m_destructive(options.destructive) {
  setBusy(options.busy);
  if (options.expand) setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ButtonBase::Look PrimaryButton::look(const AppColors& colors) const {
  return {.fill = m_destructive ? colors.danger : colors.filledOf, .content = Qt::white};
}
