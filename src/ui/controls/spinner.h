#pragma once

#include <QWidget>

#include "ui/controls/app_colors.h"

class QVariantAnimation;

// A small indeterminate activity indicator: a rotating arc. It only animates while shown.
class Spinner final : public QWidget {
  Q_OBJECT

 public:
  explicit Spinner(int radius, ColorFn color = {}, QWidget* parent = nullptr);

  void setColor(ColorFn color);

  // Draws the spinner into a painter (for controls that paint their own content).
  static void paintArc(QPainter& painter, const QRectF& rect, const QColor& color, qreal angle);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int m_radius;
  ColorFn m_color;
  QVariantAnimation* m_rotation;
};
