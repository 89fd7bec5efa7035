#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// The bar across the top of a page: an optional leading control, the title (or a control of the
// caller's) in the middle, trailing controls at the end, and a hairline under it.
class NavBar final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString title = {};
    QWidget* leading = nullptr;
    QWidget* middle = nullptr;  // replaces the title when given
    QList<QWidget*> trailing = {};
  };

  explicit NavBar(const Options& options, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
