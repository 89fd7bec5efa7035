#pragma once

#include <QWidget>

// A separator one physical pixel thick in the separator colour: horizontal with a start inset, or
// vertical (the inset is ignored).
class Hairline final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    int startInset = 0;
    bool vertical = false;
  };

  explicit Hairline(const Options& options, QWidget* parent = nullptr);
  explicit Hairline(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Options m_options;
};
