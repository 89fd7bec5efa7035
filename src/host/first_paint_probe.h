#pragma once

#include <QObject>

// Startup measurement only (ORVEL_REPORT_FIRST_PAINT=1): prints "first-paint" once the window has
// painted for the first time, then ends the program.
class FirstPaintProbe final : public QObject {
  Q_OBJECT

 public:
  explicit FirstPaintProbe(QObject* parent = nullptr) : QObject(parent) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool m_reported = false;
};
