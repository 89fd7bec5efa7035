#include "ui/controls/toast_host.h"

#include <QApplication>
#include <QVBoxLayout>

#include "ui/controls/toast_view.h"

namespace {

constexpr int kCrossFadeMs = 200;
constexpr int kSideMargin = 16;
constexpr int kBottomOffset = 66;
constexpr int kMaxWidth = 560;

}  // namespace

ToastHost::ToastHost(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_timer.setSingleShot(true);
  // The timer belongs to the host and dies with it, so it never fires into a destroyed host.
  connect(&m_timer, &QTimer::timeout, this, &ToastHost::dismiss);
  // A toast moves clear of the field the operator types in, also when the focus moves under it.
  connect(qApp, &QApplication::focusChanged, this, [this] { placeView(); });
}

void ToastHost::setContent(QWidget* content) {
  if (m_content == content) return;
  // The host owns its content: the previous widget is deleted here, so callers must not use it
  // afterwards.
  delete m_content;
  m_content = content;
  if (m_content) layout()->addWidget(m_content);
  if (m_view) m_view->raise();
}

void ToastHost::setDuration(std::chrono::milliseconds duration) {
  m_duration = duration;
}

void ToastHost::showToast(const Toast& toast) {
  m_timer.stop();
  // The old view fades out by itself while m_view moves on to the new one, so later placement and
  // dismissal affect only the new toast.
  if (m_view) m_view->fadeOutAndDelete(kCrossFadeMs);
  m_current = toast;
  auto* view = new ToastView(toast, this);
  m_view = view;
  connect(view, &ToastView::closePressed, this, &ToastHost::dismiss);
  connect(view, &ToastView::actionPressed, this, &ToastHost::runAction);
  placeView();
  view->show();
  view->raise();
  view->fadeIn(kCrossFadeMs);
  m_timer.start(m_duration);
  emit toastChanged();
}

void ToastHost::dismiss() {
  m_timer.stop();
  if (!m_current) return;
  // Clearing the toast first makes a second call return early, so toastChanged is emitted once per
  // dismissal.
  m_current.reset();
  if (m_view) m_view->fadeOutAndDelete(kCrossFadeMs);
  m_view = nullptr;
  emit toastChanged();
}

void ToastHost::runAction() {
  if (!m_current) return;
  // The toast goes first, so whatever the action shows is not covered by a stale toast.
  const auto action = m_current->onAction;
  // The action was copied beforehand because dismiss destroys the stored toast.
  dismiss();
  if (action) action();
}

void ToastHost::placeView() {
  if (!m_view) return;
  const int margin = ToastView::kShadowMargin;
  const int width = qMin(kMaxWidth + 2 * margin, qMax(0, this->width() - 2 * (kSideMargin - margin)));
  const int height = m_view->heightForWidth(width);
  const int bottom = this->height() - kBottomOffset + margin + margin / 2;
  QRect place((this->width() - width) / 2, bottom - height, width, height);
  const QWidget* focused = QApplication::focusWidget();
  if (focused && focused != m_view && isAncestorOf(focused) && !m_view->isAncestorOf(focused)) {
    const QRect field(focused->mapTo(this, QPoint(0, 0)), focused->size());
    // The card without its shadow must not cover the field; above it if there is room, else below.
    const QRect card = place.adjusted(margin, margin, -margin, -margin);
    if (card.intersects(field)) {
      const int gap = 8;
      if (field.top() - gap - (height - 2 * margin) >= 0)
        place.moveBottom(field.top() - gap + margin);
      else if (field.bottom() + gap + (height - 2 * margin) <= this->height())
        place.moveTop(field.bottom() + gap - margin);
      // A field taller than the room on either side keeps the toast where it stands.
    }
  }
  m_view->setGeometry(place);
}

void ToastHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeView();
}
