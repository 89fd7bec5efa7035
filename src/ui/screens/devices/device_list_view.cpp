#include "ui/screens/devices/device_list_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

DeviceListView::DeviceListView(QWidget* parent) : QListView(parent) {
  setUniformItemSizes(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  // The viewport fills itself with the page's colour, so that a scroll moves what it shows rather
  // than painting it all again (and the page beneath) at every step.
  viewport()->setBackgroundRole(QPalette::Window);
  viewport()->setAutoFillBackground(true);
  setAutoFillBackground(false);
}

void DeviceListView::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier) {
    if (currentIndex().isValid()) emit openRequested(currentIndex());
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

void DeviceListView::mousePressEvent(QMouseEvent* event) {
  m_pressed = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
  QListView::mousePressEvent(event);
}

void DeviceListView::mouseReleaseEvent(QMouseEvent* event) {
  const QModelIndex released = indexAt(event->position().toPoint());
  const bool click = event->button() == Qt::LeftButton && released.isValid() && released == m_pressed;
  m_pressed = QModelIndex();
  QListView::mouseReleaseEvent(event);
  // The second click of a double click opens nothing more.
  const bool again = released == m_lastOpened && m_sinceOpened.isValid() &&
                     m_sinceOpened.elapsed() < QApplication::doubleClickInterval();
  if (!click || again) return;
  m_lastOpened = released;
  m_sinceOpened.start();
  emit openRequested(released);
}

void DeviceListView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click opens as a click does, once (see the release).
  m_pressed = indexAt(event->position().toPoint());
  event->accept();
}
