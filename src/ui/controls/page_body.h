#pragma once

#include <QWidget>

class QVBoxLayout;

// A page's content column, aligned to the top centre, at most maxWidth wide (screens use 520, 760,
// 820 or 1100), with 20 of padding left and right, 16 on top and 24 at the bottom. A column that
// fills the page's height (a list that scrolls by itself) has no bottom padding, and its items with
// a stretch take the height left.
class PageBody final : public QWidget {
  Q_OBJECT

 public:
  enum class Height { Natural, Fill };

  explicit PageBody(int maxWidth, QWidget* parent = nullptr) : PageBody(maxWidth, Height::Natural, parent) {}
  PageBody(int maxWidth, Height height, QWidget* parent = nullptr);

  QVBoxLayout* column() const { return m_column; }
  void addWidget(QWidget* widget, int stretch = 0);

 private:
  QVBoxLayout* m_column;
};
