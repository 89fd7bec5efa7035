#pragma once

#include "ui/controls/button_base.h"

// A filled button in the primary teal (or the danger red when destructive), white label. While busy
// it shows a spinner in place of the icon and ignores presses; without an action it is disabled.
class PrimaryButton final : public ButtonBase {
  Q_OBJECT

 public:
  struct Options {
    QString label{};
    std::function<void()> onPressed{};
    IconGlyph icon = IconGlyph::None;
    bool busy = false;
    bool destructive = false;
    bool expand = false;  // take the full available width
  };

  explicit PrimaryButton(const Options& options, QWidget* parent = nullptr);

 protected:
  Look look(const AppColors& colors) const override;

 private:
  const bool m_destructive;
};
