#pragma once

#include <QList>
#include <QWidget>

// The page heading: the title in the large-title style with the trailing controls after it in one
// row, the subtitle in footnote style below, and 14 of space under the whole.
class LargeTitle final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString title{};
    QString subtitle{};
    QList<QWidget*> trailing{};
  };

  explicit LargeTitle(const Options& options, QWidget* parent = nullptr);
};
