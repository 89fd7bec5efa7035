/*
 * Gives ButtonBase content in danger or tint over a translucent fill of that same colour, 20%
 * opaque in dark mode and 12% in light.
 */
#include "ui/controls/secondary_button.h"

SecondaryButton::SecondaryButton(const Options& options, QWidget* parent)
    : ButtonBase(options.label, options.icon, options.onPressed, kFilledMetrics, parent),
      m_destructive(options.destructive) {}

ButtonBase::Look SecondaryButton::look(const AppColors& colors) const {
  QColor content = m_destructive ? colors.danger : colors.tint;
  QColor fill = content;
  fill.setAlphaF(colors.dark ? 0.2f : 0.12f);
  return {.fill = fill, .content = content};
}
