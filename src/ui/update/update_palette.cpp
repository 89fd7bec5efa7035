/*
 * Builds two fixed colour sets and picks one by the lightness of a given palette's window colour.
 */
#include "ui/update/update_palette.h"

// Accent and danger are left out here and in the dark set, so both keep the struct's defaults.
UpdatePalette UpdatePalette::light() {
  return UpdatePalette{.dark = false,
                       .background = QColor(0xFFFFFFFF),
                       .secondaryBackground = QColor(0xFFF2F2F7),
                       .text = QColor(0xFF1C1C1E),
                       .secondaryText = QColor(0xFF6C6C70),
                       .border = QColor(0xFFD1D1D6)};
}

UpdatePalette UpdatePalette::darkPalette() {
  return UpdatePalette{.dark = true,
                       .background = QColor(0xFF2C2C2E),
                       .secondaryBackground = QColor(0xFF1C1C1E),
                       .text = QColor(0xFFF2F2F7),
                       .secondaryText = QColor(0xFFAEAEB2),
                       .border = QColor(0xFF48484A)};
}

UpdatePalette UpdatePalette::from(const QPalette& palette) {
  // Lightness runs from 0 to 255: 127 is dark, 128 light.
  return palette.color(QPalette::Window).lightness() < 128 ? darkPalette() : light();
}
