#pragma once

#include "ui/controls/button_base.h"

// A small plain button: the icon (18) and the label in the tint colour.
class TextAction final : public ButtonBase {
  Q_OBJECT

 public:
  struct Options {
    QString label{};
    IconGlyph icon = IconGlyph::None;
    std::function<void()> onPressed{};
  };

  explicit TextAction(const Options& options, QWidget* parent = nullptr);

 protected:
  Look look(const AppColors& colors) const override;
};
