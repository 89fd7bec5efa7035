#include "host/first_paint_probe.h"

#include <cstdio>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

bool FirstPaintProbe::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && !m_reported) {
    m_reported = true;
    // Report after this paint has been flushed, not before it ran.
    QTimer::singleShot(0, this, [] {
      std::fputs("first-paint\n", stdout);
      std::fflush(stdout);
      QCoreApplication::exit(0);
    });
  }
  return QObject::eventFilter(watched, event);
}
