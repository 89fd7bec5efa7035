#include "ui/controls/primary_button.h"

PrimaryButton::PrimaryButton(const Options& options, QWidget* parent)
    : ButtonBase(
          options.label, options.icon, options.onPressed,
          Metrics{.height = 40, .paddingH = 18, .radius = 10, .fontSize = 15, .fontWeight = QFont::DemiBold},
          parent),
      m_destructive(options.destructive) {
  setBusy(options.busy);
  if (options.expand) setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ButtonBase::Look PrimaryButton::look(const AppColors& colors) const {
  return {.fill = m_destructive ? colors.danger : colors.filledOf, .content = Qt::white};
}
