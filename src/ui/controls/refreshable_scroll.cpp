#include "ui/controls/refreshable_scroll.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "ui/controls/spinner.h"

namespace {

// A pull gesture is a run of wheel events; a pause this long starts a new one.
constexpr qint64 kPullPauseMs = 350;

}  // namespace

RefreshableScroll::RefreshableScroll(QWidget* body, RefreshAction onRefresh, QWidget* parent)
    : QScrollArea(parent), m_body(body), m_onRefresh(std::move(onRefresh)) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  // No focus of its own, so no unnamed stop for the keyboard or a screen reader: the page's
  // controls are. Paging keys that a control leaves alone still reach the scroll area and scroll
  // the page.
  setFocusPolicy(Qt::NoFocus);

  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_indicator = new QWidget;
  m_indicator->setObjectName(QStringLiteral("refresh-indicator"));
  m_indicator->setFixedHeight(kIndicatorHeight);
  auto* indicatorRow = new QHBoxLayout(m_indicator);
  indicatorRow->addWidget(new Spinner(11), 0, Qt::AlignCenter);
  m_indicator->hide();
  column->addWidget(m_indicator);
  if (m_body) column->addWidget(m_body, 1);
  setWidget(content);
  content->setAutoFillBackground(false);

  auto* shortcut = new QShortcut(QKeySequence::Refresh, this);
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  connect(shortcut, &QShortcut::activated, this, &RefreshableScroll::refresh);
  auto* ctrlR = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
  ctrlR->setContext(Qt::WidgetWithChildrenShortcut);
  connect(ctrlR, &QShortcut::activated, this, &RefreshableScroll::refresh);
}

void RefreshableScroll::refresh() {
  if (m_refreshing || !m_onRefresh) return;
  m_refreshing = true;
  const quint64 generation = ++m_generation;
  m_indicator->show();
  verticalScrollBar()->setValue(0);
  emit refreshingChanged(true);
  QPointer<RefreshableScroll> guard(this);
  // The callback may arrive after this area is gone, or more than once; both are harmless.
  m_onRefresh([guard, generation] {
    if (guard) guard->finish(generation);
  });
}

void RefreshableScroll::finish(quint64 generation) {
  if (!m_refreshing || generation != m_generation) return;
  m_refreshing = false;
  m_indicator->hide();
  emit refreshingChanged(false);
}

void RefreshableScroll::wheelEvent(QWheelEvent* event) {
  const bool atTop = verticalScrollBar()->value() == verticalScrollBar()->minimum();
  const QPoint pixels = event->pixelDelta();
  const qreal up = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120.0 * 40.0;
  if (atTop && up > 0 && !m_refreshing) {
    if (!m_lastPull.isValid() || m_lastPull.elapsed() > kPullPauseMs) m_pull = 0;
    m_lastPull.restart();
    m_pull += up;
    if (m_pull >= kPullDistance) {
      m_pull = 0;
      refresh();
    }
    event->accept();
    return;
  }
  m_pull = 0;
  QScrollArea::wheelEvent(event);
}
