// The baseline for the startup benchmark: a plain Qt Widgets window of the same size, reporting
// its first paint the same way the console does. Built a second time as `text_window`, with one
// line of text: what any window that shows text pays before its first frame (the font set-up).
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "paint_probe.h"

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
