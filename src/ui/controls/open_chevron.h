#pragma once

#include <QWidget>

// The forward chevron of a row that opens, turned by the given angles (degrees, clockwise) while
// closed and while open, in the tertiary colour.
class OpenChevron final : public QWidget {
 public:
  struct Turns {
    qreal closed = 0;
    qreal open = 90;
  };

  explicit OpenChevron(Turns turns, QWidget* parent = nullptr);

  void setOpen(bool open);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Turns m_turns;
  bool m_open = false;
};
