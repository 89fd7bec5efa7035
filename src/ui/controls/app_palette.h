#pragma once

#include <QPalette>

// Application palettes that suit the kit: a light one with a soft grey page behind white cards and
// a dark one with raised grey cards on a near-black page. Either may be set on the application;
// the kit follows whatever palette is in use.
class AppPalette final {
 public:
  AppPalette() = delete;

  static QPalette light();
  static QPalette dark();
};
