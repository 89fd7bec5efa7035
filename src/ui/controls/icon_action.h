#pragma once

#include <functional>

#include <QAbstractButton>

#include "ui/controls/icons.h"

class KeyboardFocus;

// An icon-only plain button (icon 22, at least 36 by 36): the icon in the tint colour when it has
// an action, in the disabled colour otherwise. The hint is its tooltip and accessible name.
class IconAction final : public QAbstractButton {
  Q_OBJECT

 public:
  struct Options {
    IconGlyph icon = IconGlyph::None;
    QString hint{};
    std::function<void()> onPressed{};
  };

  explicit IconAction(const Options& options, QWidget* parent = nullptr);

  void setAction(std::function<void()> action);
  bool hasAction() const { return bool(m_action); }
  IconGlyph glyph() const { return m_glyph; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  IconGlyph m_glyph;
  std::function<void()> m_action{};
  bool m_hovered = false;
  KeyboardFocus* m_focus;
};
