#pragma once

#include <QWidget>

#include "ui/controls/tone_chip.h"

// The live state of the device watch, as a chip: "LIVE" (good, an antenna) with the number of
// events in its hint, or "offline" (warn, a crossed-out Wi-Fi). Key "devices-live".
class LiveChip final : public QWidget {
  Q_OBJECT

 public:
  explicit LiveChip(QWidget* parent = nullptr);

  void setState(bool live, qint64 eventCount);
  const ToneChip::Options& options() const { return m_options; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ToneChip::Options m_options;
};
