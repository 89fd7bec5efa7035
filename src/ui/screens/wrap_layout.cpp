/*
 * Implements a flowing layout on top of Qt's layout interface. arrange() holds the row-breaking
 * rule and serves two callers: heightForWidth() runs it as a dry run and setGeometry() runs it to
 * place the items, so the measured height and the real placement agree. Empty items, such as
 * hidden widgets, take no room and no gap.
 */
#include "ui/screens/wrap_layout.h"

#include <algorithm>

#include <QWidget>

WrapLayout::WrapLayout(int spacing, QWidget* parent) : QLayout(parent), m_gap(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

// takeAt(0) returns null once the list is empty, which ends the loop. Deleting a widget's item
// leaves the widget itself to its parent.
WrapLayout::~WrapLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrapLayout::addItem(QLayoutItem* item) {
  m_items.append(item);
}

QLayoutItem* WrapLayout::itemAt(int index) const {
  return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* WrapLayout::takeAt(int index) {
  return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int WrapLayout::heightForWidth(int width) const {
  return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::sizeHint() const {
  // One row when there is room for it.
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : m_items) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // The gap is added only after a first item with width: hints of 50 and 30 with a gap of 8 give
    // 88.
    width += (width > 0 ? m_gap : 0) + hint.width();
    height = std::max(height, hint.height());
  }
  const QMargins margins = contentsMargins();
  return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize WrapLayout::minimumSize() const {
  // As narrow as the widest item, one under the other.
  QSize size;
  for (const QLayoutItem* item : m_items) {
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  }
  const QMargins margins = contentsMargins();
  return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void WrapLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

// With no margins, a width of 200, a gap of 8 and items 90, 90 and 60 wide, each 20 high, the
// second item ends at 188 and fits. The third would end at 256, so it moves to y = 28 and the
// result is 48.
int WrapLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int rowHeight = 0;
  for (QLayoutItem* item : m_items) {
    if (item->isEmpty()) continue;
    // An item wider than the area is cut to its width; the lower bound of 1 keeps the limit
    // positive in a very narrow area.
    const QSize hint = item->sizeHint().boundedTo(QSize(std::max(area.width(), 1), QWIDGETSIZE_MAX));
    // The first test keeps a row's first item where it is, so no empty row can arise.
    // QRect::right() is one less than the true edge, hence the + 1.
    if (x > area.x() && x + hint.width() > area.right() + 1) {
      x = area.x();
      y += rowHeight + m_gap;
      rowHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + m_gap;
    rowHeight = std::max(rowHeight, hint.height());
  }
  const QMargins margins = contentsMargins();
  return y + rowHeight - rect.y() + margins.bottom();
}
