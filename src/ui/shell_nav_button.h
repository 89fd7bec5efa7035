#pragma once

#include <QAbstractButton>

#include "ui/controls/icons.h"

class KeyboardFocus;

// One destination in the sidebar (icon and title in a rounded row) or in the tab bar (icon over a
// short label). Selected rows are teal with white text; selected tabs take the tint colour. The icon
// shows in outline while the destination is not selected and filled while it is.
class ShellNavButton final : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Kind { SidebarRow, Tab };
  struct Options {
    Kind kind = Kind::SidebarRow;
    QString text;
    IconGlyph icon = IconGlyph::None;
    IconGlyph selectedIcon = IconGlyph::None;
    bool selected = false;
  };

  explicit ShellNavButton(const Options& options, QWidget* parent = nullptr);
  bool isSelected() const { return m_options.selected; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Options m_options;
  bool m_hovered = false;
  KeyboardFocus* m_focus;
};
