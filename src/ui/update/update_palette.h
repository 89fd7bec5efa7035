#pragma once

#include <QColor>
#include <QPalette>

// The update layer's own colours, independent of the application's theme: the layer must read the
// same whatever the screens beneath are drawing.
struct UpdatePalette {
  static constexpr QRgb kAccent = 0xFF0A84FF;
  static constexpr QRgb kDanger = 0xFFFF453A;

  bool dark = false;
  QColor background;
  QColor secondaryBackground;
  QColor text;
  QColor secondaryText;
  QColor border;
  QColor accent{kAccent};
  QColor danger{kDanger};

  static UpdatePalette light();
  static UpdatePalette darkPalette();
  // Dark when the palette's window colour is dark, light otherwise.
  static UpdatePalette from(const QPalette& palette);
};
