/*
 * Draws and tracks one navigation button, either a sidebar row or a tab, with an optional count
 * badge as a child widget on top. Selection is fixed by the options given at construction, while
 * hover, press, keyboard focus and badge change during its life and are read again at each paint.
 * The badge sizes itself from its text; the button positions it, and must do so again whenever the
 * count or its own size changes.
 */
#include "ui/shell/shell_nav_button.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_text.h"
#include "ui/controls/focus_ring.h"
#include "ui/controls/keyboard_focus.h"

namespace {
const QColor kTeal(0xFF00796B);
constexpr int kBadgeHeight = 18;
}  // namespace

// The count on a destination: white figures on a red pill, "99+" past 99.
class NavBadge final : public QWidget {
 public:
  explicit NavBadge(QWidget* parent) : QWidget(parent) {
    // Clicks and hover over the badge reach the button beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden explicitly, so that showing the button does not bring up a badge without a count.
    hide();
  }

  void setCount(int count) {
    m_text = count > 99 ? QStringLiteral("99+") : QString::number(count);
    // The spoken name keeps the exact figure where the pill shortens it: 150 is drawn as "99+" but
    // read as "150 waiting".
    setAccessibleName(QString::number(count) + QStringLiteral(" waiting"));
    resize(sizeHint());
    update();
  }
  QString text() const { return m_text; }

  QSize sizeHint() const override {
    const int textWidth = QFontMetrics(font()).horizontalAdvance(m_text);
    // Five pixels of room on either side of the text, and never narrower than high, so a single
    // narrow digit sits in a circle. Text 20 wide gives a pill of 30 by 18.
    return {std::max(kBadgeHeight, textWidth + 10), kBadgeHeight};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColors colors = AppColors::of(this);
    QPainterPath pill;
    // A corner radius of half the height makes the ends full half circles.
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(pill, colors.danger);
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
  }

 private:
  QString m_text;
};

ShellNavButton::ShellNavButton(const Options& options, QWidget* parent)
    : QAbstractButton(parent), m_options(options), m_focus(new KeyboardFocus(this)) {
  setText(options.text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(options.text);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The badge is created on the first call, even for a count of 0, and reused after that. A zero or
// negative count hides it and takes the count out of the accessible name; "Proposals" with 3
// becomes "Proposals, 3 waiting".
void ShellNavButton::setBadge(int count, const QString& name) {
  if (!m_badge) {
    m_badge = new NavBadge(this);
    m_badge->setFont(AppText::systemFont(11, QFont::DemiBold));
  }
  m_badge->setObjectName(name);
  m_badgeCount = count;
  m_badge->setCount(count);
  m_badge->setVisible(count > 0);
  setAccessibleName(count > 0
                        ? text() + QStringLiteral(", ") + QString::number(count) + QStringLiteral(" waiting")
                        : text());
  // The pill's width follows its text, so going from 9 to 10 can move its left edge.
  placeBadge();
  update();
}

void ShellNavButton::placeBadge() {
  if (!m_badge) return;
  const QSize size = m_badge->sizeHint();
  if (m_options.kind == Kind::SidebarRow) {
    // Right aligned, 10 from the edge: in a row of 200 by 38, a badge 30 wide lands at x 160, y
    // 10.
    m_badge->setGeometry(width() - 10 - size.width(), (height() - size.height()) / 2, size.width(),
                         size.height());
  } else {
    // Over the top right corner of the 30 high icon.
    m_badge->setGeometry(width() / 2 + 6, 0, size.width(), size.height());
  }
}

void ShellNavButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  placeBadge();
}

QSize ShellNavButton::sizeHint() const {
  return m_options.kind == Kind::SidebarRow ? QSize(200, 38) : QSize(64, 50);
}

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
  // Solid needs both icons to be the same glyph and that glyph to be line drawn. If the two
  // differ, the selected glyph is itself the change of look and is painted as Glyph.
  if (selected)
    style = m_options.selectedIcon == m_options.icon && Icon::isLineDrawing(glyph) ? IconStyle::Solid
                                                                                   : IconStyle::Glyph;

  if (m_options.kind == Kind::SidebarRow) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 9, 9);
    if (selected) {
      painter.fillPath(shape, kTeal);
    } else if (m_hovered || isDown()) {
      painter.fillPath(shape, colors.systemFill);
    }
    // On a selected row the ring is told about the teal beneath it; otherwise it gets a
    // transparent colour.
    if (m_focus->shown())
      FocusRing::paint(painter, QRectF(rect()), 9, colors, selected ? kTeal : QColor(Qt::transparent));
    const QColor iconColor = selected ? QColor(Qt::white) : colors.tint;
    Icon::paint(painter, QRectF(12, (height() - 20) / 2.0, 20, 20), glyph, iconColor, style);
    QFont font = AppText::systemFont(15, selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(selected ? QColor(Qt::white) : colors.label);
    // isVisibleTo looks at the badge's own state even if the window is not on screen yet. A badge
    // 30 wide takes 36 from the text, so a 200 wide row leaves 110 before the title is elided.
    const int badgeRoom = m_badge && m_badge->isVisibleTo(this) ? m_badge->width() + 6 : 0;
    const QRect textRect = rect().adjusted(44, 0, -10 - badgeRoom, 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, textRect.width()));
    return;
  }

  const QColor color = selected ? colors.tint : colors.secondary;
  // A selected tab gets no hover fill; it is marked by its tint colour and bolder label alone.
  if (m_hovered && !selected) painter.fillRect(rect(), colors.systemFill);
  const int iconSize = 30;
  Icon::paint(painter, QRectF((width() - iconSize) / 2.0, 1, iconSize, iconSize), glyph, color, style);
  QFont font = AppText::systemFont(11, selected ? QFont::DemiBold : QFont::Normal);
  painter.setFont(font);
  painter.setPen(color);
  // The label takes what is left under the icon: at 64 by 50 that is a strip 60 wide and 18 high,
  // starting at y 32.
  const QRect textRect(2, iconSize + 2, width() - 4, height() - iconSize - 2);
  painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(font).elidedText(text(), Qt::ElideRight, textRect.width()));
  if (m_focus->shown()) FocusRing::paint(painter, QRectF(rect()), 9, colors);
}
