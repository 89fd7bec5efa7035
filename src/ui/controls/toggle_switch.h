#pragma once

#include "ui/controls/value_toggle.h"

class QVariantAnimation;

// A switch drawn in the tint colour; its knob slides to a new value.
class ToggleSwitch final : public ValueToggle {
  Q_OBJECT

 public:
  explicit ToggleSwitch(bool value, QWidget* parent = nullptr);

  void setValue(bool value) override;
  QSize sizeHint() const override { return {46, 28}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVariantAnimation* m_knob;
  qreal m_position;
};
