#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;
class StyledLabel;

// The page heading: the title in the large-title style with the trailing controls after it in one
// row, the subtitle in footnote style below, and 14 of space under the whole. In a window too
// narrow for the title's longest word beside the controls, the controls go under the title.
class LargeTitle final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString title{};
    QString subtitle{};
    QList<QWidget*> trailing{};
  };

  explicit LargeTitle(const Options& options, QWidget* parent = nullptr);

  // Whether the trailing controls sit beside the title.
  bool trailingBeside() const;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The width the title and the controls need side by side.
  int besideWidth() const;

  StyledLabel* m_title;
  QList<QWidget*> m_trailing;
  QBoxLayout* m_row;
  QBoxLayout* m_controls;
};
