/*
 * Wraps items into rows and derives the layout's height from the width it is given. arrange() does
 * the work for both heightForWidth(), which only measures, and setGeometry(), which also moves the
 * items, so the two agree on where rows break. takesRoom() decides for the size queries and for
 * arrange() alike which items count.
 */
#include "ui/controls/flow_layout.h"

#include <QWidget>

namespace {

bool takesRoom(const QLayoutItem* item) {
  if (item->isEmpty()) return false;
  const QSize size = item->sizeHint();
  return size.width() > 0 && size.height() > 0;
}

int heightAt(const QLayoutItem* item, int width) {
  return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

}  // namespace

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_horizontalSpacing(horizontalSpacing), m_verticalSpacing(verticalSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and takeAt(0) returns null once the list is empty, which ends the
// loop.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
  m_items.append(item);
}

int FlowLayout::count() const {
  return int(m_items.size());
}

// QList::value() gives null for an index out of range, which callers walking a QLayout rely on to
// stop.
QLayoutItem* FlowLayout::itemAt(int index) const {
  return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= m_items.size()) return nullptr;
  return m_items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const {
  return {};
}

bool FlowLayout::hasHeightForWidth() const {
  return true;
}

int FlowLayout::heightForWidth(int width) const {
  return arrange(QRect(0, 0, width, 0), false);
}

// The widest and the tallest minimum are combined, since in the narrowest case each item has a row
// to itself.
QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : m_items)
    if (takesRoom(item)) size = size.expandedTo(item->minimumSize());
  const QMargins margins = contentsMargins();
  return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
  // One row when there is room for it.
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : m_items) {
    if (!takesRoom(item)) continue;
    const QSize size = item->sizeHint();
    // A width above 0 means an item came before, because takesRoom() rejects items of zero width.
    width += (width > 0 ? m_horizontalSpacing : 0) + size.width();
    height = qMax(height, size.height());
  }
  const QMargins margins = contentsMargins();
  return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int top = area.y();
  int used = 0;
  QList<QLayoutItem*> row;
  int rowWidth = 0;
  int rowHeight = 0;

  const auto placeRow = [&] {
    if (row.isEmpty()) return;
    if (apply) {
      int x = area.x();
      for (QLayoutItem* item : row) {
        // An item wider than the area is cut to it, and its height is then asked for at that
        // reduced width.
        const int width = qMin(item->sizeHint().width(), area.width());
        const int height = heightAt(item, width);
        // In a row 30 high, an item 20 high starts 5 below the row's top.
        item->setGeometry(QRect(x, top + (rowHeight - height) / 2, width, height));
        x += width + m_horizontalSpacing;
      }
    }
    // The gap after the row goes into top but not into used, so no gap trails the last row: rows
    // of 20 and 30 with spacing 6 give 20, then 56.
    used = top + rowHeight - area.y();
    top += rowHeight + m_verticalSpacing;
    row.clear();
    rowWidth = 0;
    rowHeight = 0;
  };

  for (QLayoutItem* item : m_items) {
    if (!takesRoom(item)) {
      if (apply) item->setGeometry(QRect(area.topLeft(), QSize(0, 0)));
      continue;
    }
    const QSize size = item->sizeHint();
    const int width = qMin(size.width(), area.width());
    // With an area of 100 and spacing 6, items of 40 and 40 take 86; a third of 30 would need 122,
    // so the row is placed first and the third starts a new one.
    if (!row.isEmpty() && rowWidth + m_horizontalSpacing + width > area.width()) placeRow();
    rowWidth += (row.isEmpty() ? 0 : m_horizontalSpacing) + width;
    rowHeight = qMax(rowHeight, heightAt(item, width));
    row.append(item);
  }
  // The last row has no following item to trigger its placement.
  placeRow();
  const QMargins margins = contentsMargins();
  return used + margins.top() + margins.bottom();
}
