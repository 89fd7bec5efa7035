/*
 * Paints one navigation button as a sidebar row or a tab, chosen by the kind in its options. The
 * options are copied at construction and decide icon, colours and weight; hover, press and
 * keyboard focus come on top at each paint.
 */
#include "ui/shell_nav_button.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_text.h"
#include "ui/controls/focus_ring.h"
#include "ui/controls/keyboard_focus.h"

namespace {
const QColor kTeal(0xFF00796B);
}

ShellNavButton::ShellNavButton(const Options& options, QWidget* parent)
    : QAbstractButton(parent), m_options(options), m_focus(new KeyboardFocus(this)) {
  setText(options.text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(options.text);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The size policy set in the constructor lets the width stretch but holds the height at this hint:
// 38 for a row, 50 for a tab.
QSize ShellNavButton::sizeHint() const {
  return m_options.kind == Kind::SidebarRow ? QSize(200, 38) : QSize(64, 50);
}

// Hover is kept in a flag that paintEvent reads, so each change has to ask for a repaint.
void ShellNavButton::enterEvent(QEnterEvent* event) {
  m_hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ShellNavButton::leaveEvent(QEvent* event) {
  m_hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void ShellNavButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppColors colors = AppColors::of(this);
  const bool selected = m_options.selected;
  const IconGlyph glyph = selected ? m_options.selectedIcon : m_options.icon;
  // Unselected destinations show their glyph in outline and the selected one shows it filled;
  // a glyph that is only drawn in lines (a television as a frame) is filled in for the purpose.
  IconStyle style = IconStyle::Outline;
  // Without a separate selected glyph, a line drawing is filled as Solid; in other cases the
  // selected icon is painted as Glyph.
  if (selected)
    style = m_options.selectedIcon == m_options.icon && Icon::isLineDrawing(glyph) ? IconStyle::Solid
                                                                                   : IconStyle::Glyph;

  if (m_options.kind == Kind::SidebarRow) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 9, 9);
    // Selection outranks hover and press, so a selected row stays teal under the pointer.
    if (selected) {
      painter.fillPath(shape, kTeal);
    } else if (m_hovered || isDown()) {
      painter.fillPath(shape, colors.systemFill);
    }
    if (m_focus->shown())
      FocusRing::paint(painter, QRectF(rect()), 9, colors, selected ? kTeal : QColor(Qt::transparent));
    const QColor iconColor = selected ? QColor(Qt::white) : colors.tint;
    // The icon spans x 12 to 32 and is centred in height; the title starts at 44, leaving a gap of
    // 12.
    Icon::paint(painter, QRectF(12, (height() - 20) / 2.0, 20, 20), glyph, iconColor, style);
    QFont font = AppText::systemFont(15, selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(selected ? QColor(Qt::white) : colors.label);
    // A row 200 wide leaves 146 for the title, and a longer one ends in an ellipsis.
    const QRect textRect = rect().adjusted(44, 0, -10, 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, textRect.width()));
    return;
  }

  const QColor color = selected ? colors.tint : colors.secondary;
  if (m_hovered && !selected) painter.fillRect(rect(), colors.systemFill);
  const int iconSize = 30;
  Icon::paint(painter, QRectF((width() - iconSize) / 2.0, 1, iconSize, iconSize), glyph, color, style);
  QFont font = AppText::systemFont(11, selected ? QFont::DemiBold : QFont::Normal);
  painter.setFont(font);
  painter.setPen(color);
  // Starts 1 below the icon, which covers y 1 to 31. The 2 pixel margin at each side keeps a long
  // label off the neighbouring tab.
  const QRect textRect(2, iconSize + 2, width() - 4, height() - iconSize - 2);
  painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(font).elidedText(text(), Qt::ElideRight, textRect.width()));
  // Painted last so that neither the hover fill nor the icon covers the ring.
  if (m_focus->shown()) FocusRing::paint(painter, QRectF(rect()), 9, colors);
}
