/*
 * Passes fixed metrics and the caller's label, icon and handler to the button base, and supplies a
 * transparent fill with tinted content.
 */
#include "ui/controls/text_action.h"

TextAction::TextAction(const Options& options, QWidget* parent)
    : ButtonBase(
          options.label, options.icon, options.onPressed,
          Metrics{.height = 32, .paddingH = 8, .radius = 8, .fontSize = 14, .fontWeight = QFont::Medium},
          parent) {}

ButtonBase::Look TextAction::look(const AppColors& colors) const {
  return {.fill = Qt::transparent, .content = colors.tint};
}
