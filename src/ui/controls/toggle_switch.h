#pragma once

#include <QAbstractButton>

class KeyboardFocus;
class QVariantAnimation;

// A switch drawn in the tint colour. It shows the value it is given and never flips by itself: a
// press reports the value it asks for through toggleRequested, and the owner sets the new value.
class ToggleSwitch final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ToggleSwitch(bool value, QWidget* parent = nullptr);

  bool value() const { return isChecked(); }
  void setValue(bool value);

  QSize sizeHint() const override;

 signals:
  void toggleRequested(bool value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override;

 private:
  QVariantAnimation* m_knob;
  qreal m_position;
  KeyboardFocus* m_focus;
};
