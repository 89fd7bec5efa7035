#pragma once

#include <QAbstractButton>

class KeyboardFocus;

// A checkbox drawn in the tint colour. It shows the value it is given and never flips by itself: a
// press reports the value it asks for through toggleRequested, and the owner sets the new value.
class TickBox final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TickBox(bool value, QWidget* parent = nullptr);

  bool value() const { return isChecked(); }
  void setValue(bool value);

  QSize sizeHint() const override;

 signals:
  void toggleRequested(bool value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override;

 private:
  KeyboardFocus* m_focus;
};
