#include "ui/frame/page_stack.h"

#include <utility>

#include <QApplication>
#include <QStackedLayout>

#include "ui/controls/clear_layout.h"
#include "ui/controls/pushed_page.h"
#include "ui/controls/tab_stop.h"

PageStack::PageStack(QWidget* parent) : QWidget(parent), m_layout(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("page-stack"));
  m_layout->setContentsMargins(0, 0, 0, 0);
}

PageStack::~PageStack() {
  // The pages die with the stack's children, after the stack itself: none may call back into it.
  for (const QPointer<PushedPage>& page : std::as_const(m_pushed)) {
    if (page) disconnect(page, nullptr, this, nullptr);
  }
}

PushedPage* PageStack::top() const {
  return m_pushed.isEmpty() ? nullptr : m_pushed.constLast().data();
}

void PageStack::setHome(QWidget* page) {
  const QList<QPointer<PushedPage>> pushed = std::exchange(m_pushed, {});
  for (const QPointer<PushedPage>& level : pushed) retire(level);
  if (m_home != page) retire(m_home);
  m_focusOf.clear();
  m_home = page;
  if (page) m_layout->addWidget(page);
  showTop(false);
  emit changed();
}

void PageStack::push(PushedPage* page) {
  open(page);
  showTop();
  emit changed();
}

void PageStack::replace(PushedPage* page) {
  QPointer<PushedPage> replaced = m_pushed.isEmpty() ? nullptr : m_pushed.takeLast();
  open(page);
  // The new page shows before the old one goes, so the keyboard focus moves across to it.
  showTop();
  retire(replaced);
  emit changed();
}

void PageStack::replace(PushedPage* old, PushedPage* page) {
  const qsizetype at = old ? m_pushed.indexOf(old) : -1;
  if (at < 0) {
    push(page);
    return;
  }
  if (at == m_pushed.size() - 1) {
    replace(page);
    return;
  }
  QPointer<PushedPage> replaced = m_pushed.takeAt(at);
  open(page);
  m_pushed.move(m_pushed.size() - 1, at);
  retire(replaced);
  emit changed();
}

void PageStack::back() {
  if (m_pushed.isEmpty()) return;
  QPointer<PushedPage> closed = m_pushed.takeLast();
  showTop();
  m_focusOf.remove(closed.data());
  retire(closed);
  emit changed();
}

void PageStack::closePushed() {
  if (m_pushed.isEmpty()) return;
  const QList<QPointer<PushedPage>> pushed = std::exchange(m_pushed, {});
  showTop();
  for (const QPointer<PushedPage>& level : pushed) retire(level);
  emit changed();
}

void PageStack::open(PushedPage* page) {
  m_pushed.append(page);
  m_layout->addWidget(page);
  connect(page, &PushedPage::backRequested, this, [this, page] {
    if (top() == page) back();
  });
  // A page that its opener deletes by itself leaves the stack too.
  connect(page, &QObject::destroyed, this, [this](QObject* gone) {
    auto isGone = [gone](const QPointer<PushedPage>& level) {
      return level.isNull() || static_cast<QObject*>(level.data()) == gone;
    };
    const bool wasTop = !m_pushed.isEmpty() && isGone(m_pushed.constLast());
    if (m_pushed.removeIf(isGone) == 0 || !wasTop) return;
    showTop();
    emit changed();
  });
}

void PageStack::showTop(bool carryFocus) {
  QWidget* shown = top() ? static_cast<QWidget*>(top()) : m_home.data();
  if (!shown) return;
  QWidget* leaving = m_layout->currentWidget();
  QWidget* focused = QApplication::focusWidget();
  const bool onLeaving = focused && leaving && leaving != shown && leaving->isAncestorOf(focused);
  if (!carryFocus || !onLeaving) {
    m_layout->setCurrentWidget(shown);
    return;
  }
  // The keyboard moves with the pages, and visibly: onto the control it was on when the page that
  // comes up was left (the row that opened a device, say), else onto the page's first control, the
  // back control of a pushed page, as a Tab would.
  m_focusOf.insert(leaving, focused);
  focused->clearFocus();
  m_layout->setCurrentWidget(shown);
  QPointer<QWidget> before = m_focusOf.take(shown);
  if (before && before->isVisible() && before->isEnabled() && shown->isAncestorOf(before)) {
    before->setFocus(Qt::ActiveWindowFocusReason);
    return;
  }
  if (QWidget* first = firstTabStopIn(shown)) first->setFocus(Qt::TabFocusReason);
}
