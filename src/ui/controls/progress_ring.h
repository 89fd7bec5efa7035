#pragma once

#include <QWidget>

#include "ui/controls/app_colors.h"
#include "ui/controls/icons.h"

// A 40 by 40 ring: a full track in the light system grey and, over it, an arc in the given colour
// from twelve o'clock clockwise for value × 360 degrees. The value is clamped to 0…1; at 0 or
// below only the track is drawn. An optional icon sits in the centre.
class ProgressRing final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    qreal value = 0;
    ColorFn color{};  // empty: the tint colour
    IconGlyph centerIcon = IconGlyph::None;
  };

  static constexpr int kSide = 40;
  static constexpr qreal kStroke = 3;

  explicit ProgressRing(const Options& options, QWidget* parent = nullptr);

  // The clamped value.
  qreal value() const { return m_value; }
  void setValue(qreal value);
  void setColor(ColorFn color);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal m_value = 0;
  ColorFn m_color;
  IconGlyph m_icon;
};
