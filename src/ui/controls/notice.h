#pragma once

#include <QWidget>

#include "ui/controls/icons.h"

// A card in a tone's background holding the icon (20) and the title in the headline style, both in
// the tone's foreground colour.
class Notice final : public QWidget {
  Q_OBJECT

 public:
  explicit Notice(const QString& title, IconGlyph icon, const QString& tone, QWidget* parent = nullptr);
};
