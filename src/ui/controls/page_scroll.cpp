#include "ui/controls/page_scroll.h"

#include <algorithm>

#include <QEvent>
#include <QLayout>

#include "ui/controls/page_body.h"

PageScroll::PageScroll(PageBody* body, int maxWidth, QWidget* parent)
    : QScrollArea(parent), m_body(body), m_maxWidth(maxWidth), m_margins(body->layout()->contentsMargins()) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  // No focus of its own, so no unnamed stop for the keyboard or a screen reader: the page's
  // controls are. Paging keys that a control leaves alone still reach the scroll area.
  setFocusPolicy(Qt::NoFocus);
  setWidget(body);
}

bool PageScroll::viewportEvent(QEvent* event) {
  // The viewport is resized after the bar comes or goes, and whenever the window is.
  if (event->type() == QEvent::Resize) placeColumn();
  return QScrollArea::viewportEvent(event);
}

void PageScroll::placeColumn() {
  // The bar takes its width from the right of the viewport. Moving the body's left edge by as much
  // (no more than the room beside the column) puts the column's centre back where it was; the
  // column never narrows for it, so its height and so the bar do not change in turn. The width is
  // read from the geometry, which is right even before the window first shows.
  const int taken = std::max(contentsRect().width() - viewport()->width(), 0);
  const int room = viewport()->width() - m_margins.left() - m_margins.right() - m_maxWidth;
  QMargins margins = m_margins;
  margins.setLeft(m_margins.left() + std::clamp(room, 0, taken));
  if (m_body->layout()->contentsMargins() != margins) m_body->layout()->setContentsMargins(margins);
}
