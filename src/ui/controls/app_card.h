#pragma once

#include <functional>

#include <QMargins>
#include <QWidget>

#include "ui/controls/app_colors.h"

class Pressable;
class QVBoxLayout;

// A card with corner radius 12: the background (the card colour unless given), the inner padding,
// the outer margin, and an optional tap action over the whole card.
class AppCard final : public QWidget {
  Q_OBJECT

 public:
  static constexpr qreal kRadius = 12;

  struct Options {
    QWidget* child = nullptr;
    ColorFn background{};  // empty: the card colour
    QMargins padding{16, 16, 16, 16};
    QMargins margin{0, 0, 0, 12};
    std::function<void()> onTap{};
  };

  explicit AppCard(const Options& options, QWidget* parent = nullptr);

  // The column the card's content sits in (the child, when one was given, is already in it).
  QVBoxLayout* body() const { return m_body; }
  Pressable* pressable() const { return m_pressable; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ColorFn m_background;
  Pressable* m_pressable;
  QVBoxLayout* m_body;
};
