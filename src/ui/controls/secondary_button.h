#pragma once

#include "ui/controls/button_base.h"

// A tinted button: label and icon in the tint colour on a faint tint fill, or in red on a faint red
// fill when destructive. Never busy; disabled without an action.
class SecondaryButton final : public ButtonBase {
  Q_OBJECT

 public:
  struct Options {
    QString label{};
    std::function<void()> onPressed{};
    IconGlyph icon = IconGlyph::None;
    bool destructive = false;
  };

  explicit SecondaryButton(const Options& options, QWidget* parent = nullptr);

 protected:
  Look look(const AppColors& colors) const override;

 private:
  bool m_destructive;
};
