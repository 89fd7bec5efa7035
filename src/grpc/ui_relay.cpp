#include "grpc/ui_relay.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

void UiRelay::post(std::function<void()> work) {
  {
    // Held while queueing, so the target can not be destroyed half-way through.
    std::lock_guard lock(m_mutex);
    if (m_target) {
      QMetaObject::invokeMethod(m_target, std::move(work), Qt::QueuedConnection);
      return;
    }
  }
  // What the dropped work holds may be the last reference to a channel.
  releaseOnUiThread(std::make_shared<std::function<void()>>(std::move(work)));
}

void UiRelay::detach() {
  // Waits for a post in progress, so once this returns no post can touch the target.
  std::lock_guard lock(m_mutex);
  m_target = nullptr;
}

void releaseOnUiThread(std::shared_ptr<void> keep) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!keep || !app) return;
  QMetaObject::invokeMethod(
      app, [keep = std::move(keep)]() mutable { keep.reset(); }, Qt::QueuedConnection);
}
