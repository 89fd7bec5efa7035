/*
 * Puts teal highlight and link colours over the application's current palette and leaves its other
 * colours alone.
 */
#include "main/app_theme.h"

#include <QApplication>
#include <QPalette>

namespace AppTheme {

void install() {
  QPalette palette = QApplication::palette();
  // Lightness runs from 0 to 255: a window colour at 30 counts as dark, one at 240 as light.
  const bool dark = palette.color(QPalette::Window).lightness() < 128;
  const QColor teal = dark ? QColor(0xFF4DB6AC) : QColor(0xFF00796B);
  palette.setColor(QPalette::Highlight, teal);
  palette.setColor(QPalette::HighlightedText, dark ? QColor(Qt::black) : QColor(Qt::white));
  palette.setColor(QPalette::Link, teal);
  QApplication::setPalette(palette);
}

}  // namespace AppTheme
