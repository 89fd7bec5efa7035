#pragma once

#include <QAbstractButton>

#include "ui/controls/icons.h"

class KeyboardFocus;
class NavBadge;

// One destination in the sidebar (icon and title in a rounded row) or in the tab bar (icon over a
// short label). Selected rows are teal with white text; selected tabs take the tint colour. The icon
// shows in outline while the destination is not selected and filled while it is. A count badge
// may sit at the row's end or at the top right of the tab's icon.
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
  // A count at the row's end or over the tab's icon, hidden at 0; the badge widget takes name as
  // its object name.
  void setBadge(int count, const QString& name);
  int badge() const { return m_badgeCount; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeBadge();

  Options m_options;
  bool m_hovered = false;
  KeyboardFocus* m_focus;
  NavBadge* m_badge = nullptr;
  int m_badgeCount = 0;
};
