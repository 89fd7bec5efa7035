#pragma once

#include "ui/controls/value_toggle.h"

// A checkbox drawn in the tint colour.
class TickBox final : public ValueToggle {
  Q_OBJECT

 public:
  explicit TickBox(bool value, QWidget* parent = nullptr);

  QSize sizeHint() const override { return {22, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};
