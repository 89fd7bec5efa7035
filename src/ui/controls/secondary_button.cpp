/*
 * Derives both colours of the button from one: look() picks danger or tint for the content and
 * reuses it, mostly transparent, as the fill.
 */
#include "ui/controls/secondary_button.h"

SecondaryButton::SecondaryButton(const Options& options, QWidget* parent)
    : ButtonBase(
          options.label, options.icon, options.onPressed,
          Metrics{.height = 40, .paddingH = 18, .radius = 10, .fontSize = 15, .fontWeight = QFont::DemiBold},
          parent),
      m_destructive(options.destructive) {}

ButtonBase::Look SecondaryButton::look(const AppColors& colors) const {
  QColor content = m_destructive ? colors.danger : colors.tint;
  QColor fill = content;
  // Only the copy is made transparent; the content colour keeps its own alpha.
  fill.setAlphaF(colors.dark ? 0.2f : 0.12f);
  return {.fill = fill, .content = content};
}
