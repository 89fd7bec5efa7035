#pragma once

#include <QWidget>

// A separator one physical pixel thick in the separator colour: horizontal with a start and an end
// inset, or vertical (the insets are ignored).
class Hairline final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    int startInset = 0;
    int endInset = 0;
    bool vertical = false;
  };

  explicit Hairline(const Options& options, QWidget* parent = nullptr);
  explicit Hairline(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Options m_options;
};
