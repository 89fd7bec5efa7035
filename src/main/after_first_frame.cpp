#include "main/after_first_frame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace {

// Lives as a child of the widget it watches, so it goes with it. It watches the application's
// events rather than the widget's own, because a widget covered by opaque children gets no paint
// event itself; the filter goes with the first frame.
class FirstFrameWatcher final : public QObject {
 public:
  FirstFrameWatcher(QWidget* widget, std::function<void()> work, std::chrono::milliseconds fallback)
      : QObject(widget), m_widget(widget), m_work(std::move(work)) {
    QCoreApplication::instance()->installEventFilter(this);
    QTimer::singleShot(fallback, this, [this] { finish(); });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || m_painted || !watched->isWidgetType()) return false;
    auto* painted = static_cast<QWidget*>(watched);
    if (painted != m_widget && !m_widget->isAncestorOf(painted)) return false;
    // The paint itself is not delayed. The work waits two turns: this filter sees the paint before
    // the widgets handle it, so what their handling of the first frame queues (a follow-up paint,
    // the input that came meanwhile, its own next steps) is queued after a single turn's timer and
    // would wait behind the work.
    m_painted = true;
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { finish(); }); });
    return false;
  }

 private:
  void finish() {
    if (!m_work) return;
    const std::function<void()> work = std::move(m_work);
    m_work = nullptr;
    QCoreApplication::instance()->removeEventFilter(this);
    deleteLater();
    work();
  }

  QWidget* m_widget;
  std::function<void()> m_work;
  bool m_painted = false;
};

}  // namespace

void runAfterFirstFrame(QWidget* widget, std::function<void()> work, std::chrono::milliseconds fallback) {
  new FirstFrameWatcher(widget, std::move(work), fallback);
}
