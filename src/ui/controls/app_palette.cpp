/*
 * Fills both application palettes through one shared function, so light and dark set the same
 * roles and differ only in six colours. Their window colours fall on opposite sides of the limit
 * in AppColors::isDark(), which is how the kit tells them apart.
 */
#include "ui/controls/app_palette.h"

namespace {

QPalette build(const QColor& window, const QColor& text, const QColor& base, const QColor& button,
               const QColor& highlight, const QColor& disabledText) {
  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Link, highlight);
  QColor placeholder = text;
  placeholder.setAlphaF(0.35f);
  p.setColor(QPalette::PlaceholderText, placeholder);
  // The calls above set a role for all colour groups, disabled included, so this override has to
  // follow them or it would be overwritten.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabledText);
  return p;
}

}  // namespace

QPalette AppPalette::light() {
  return build(QColor(0xF2, 0xF2, 0xF7), QColor(0x1C, 0x1C, 0x1E), Qt::white, QColor(0xE5, 0xE5, 0xEA),
               QColor(0x00, 0x79, 0x6B), QColor(0xA0, 0xA0, 0xA6));
}

QPalette AppPalette::dark() {
  return build(QColor(0x16, 0x16, 0x18), QColor(0xF2, 0xF2, 0xF7), QColor(0x24, 0x24, 0x27),
               QColor(0x2C, 0x2C, 0x2E), QColor(0x4D, 0xB6, 0xAC), QColor(0x6E, 0x6E, 0x73));
}
