// The baseline for the startup benchmark: a plain Qt Widgets window of the same size, reporting
// its first paint the same way the console does. Built a second time as `text_window`, with one
// line of text: what any window that shows text pays before its first frame (the font set-up).
#include <cstdio>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace {

class PaintProbe final : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !m_reported) {
      m_reported = true;
      QTimer::singleShot(0, this, [] {
        std::fputs("first-paint\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool m_reported = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare"));
  window.setMinimumSize(400, 600);
  window.resize(1100, 760);
#ifdef ORVEL_BARE_WITH_TEXT
  auto* label = new QLabel(QStringLiteral("Sign in"), &window);
  label->move(24, 24);
#endif
  PaintProbe probe;
  window.installEventFilter(&probe);
  window.show();
  return QApplication::exec();
}
