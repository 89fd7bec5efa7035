#pragma once

#include "ui/controls/styled_label.h"

// Text in the monospace style (13 unless a size is given).
class Mono final : public StyledLabel {
  Q_OBJECT

 public:
  explicit Mono(const QString& text, qreal size = 13, QWidget* parent = nullptr);
};
