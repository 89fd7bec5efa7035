#pragma once

#include <functional>
#include <optional>

#include <QMargins>
#include <QWidget>

#include "ui/controls/icons.h"

class Pressable;
class StyledLabel;
class IconView;

// A list row: the leading control, the title with the subtitle under it, the trailing control,
// then a forward chevron. Without an explicit chevron flag the chevron shows exactly when the tile
// has an active tap action. A disabled tile is faded and has no tap action.
class AppTile final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString title{};
    QString subtitle{};
    QWidget* leading = nullptr;
    IconGlyph leadingIcon = IconGlyph::None;  // shorthand for a leading icon (22, tint)
    QWidget* trailing = nullptr;
    std::function<void()> onTap{};
    bool enabled = true;
    std::optional<bool> chevron{};
    QMargins padding{16, 11, 16, 11};
  };

  explicit AppTile(const Options& options, QWidget* parent = nullptr);

  bool showsChevron() const;
  Pressable* pressable() const { return m_pressable; }

  // Width of the leading control, 0 without one.
  int leadingWidth() const;
  // Keeps at least this much room for the leading control, also when the tile has none, so that
  // titles line up down a list whose other rows have icons.
  void reserveLeading(int width);

 private:
  Pressable* m_pressable;
  QWidget* m_leadingSlot;
  QWidget* m_leading = nullptr;
  IconView* m_chevron = nullptr;
};
