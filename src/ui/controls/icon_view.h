#pragma once

#include <QWidget>

#include "ui/controls/app_colors.h"
#include "ui/controls/icons.h"

// One icon glyph at a fixed size, in a colour taken from the kit's table at paint time.
class IconView final : public QWidget {
  Q_OBJECT

 public:
  // An empty colour function draws the icon in the label colour.
  explicit IconView(IconGlyph glyph, int size, ColorFn color = {}, QWidget* parent = nullptr);

  IconGlyph glyph() const { return m_glyph; }
  void setGlyph(IconGlyph glyph);
  void setColor(ColorFn color);
  bool hasColor() const { return bool(m_color); }
  void setIconSize(int size);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IconGlyph m_glyph;
  int m_size;
  ColorFn m_color;
};
