#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QStringList>

class QGridLayout;
class QScrollBar;

// A plain table: a header row with the column titles upper-cased, then one row per data row, each
// row underlined by a separator line. Columns whose index is in rightAligned are right-aligned.
// Cells are padded 10 by 9. The table scrolls horizontally when it is wider than the space; on a
// page that scrolls, while the table's foot (and its scroll bar) is below the page's fold, a second
// scroll bar of the same range stays at the bottom of the part in view.
class SimpleTable final : public QScrollArea {
  Q_OBJECT

 public:
  struct Options {
    QStringList columns{};
    QList<QList<QWidget*>> rows{};  // each row's cell controls, one per column
    QSet<int> rightAligned{};
  };

  explicit SimpleTable(const Options& options, QWidget* parent = nullptr);

  int rowCount() const { return m_rows; }
  // The cell control at a data row and column, or null.
  QWidget* cell(int row, int column) const;

  // Makes a data cell of text in the body style.
  static QWidget* textCell(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitHeight();
  void followPage();
  void placePinnedBar();

  QWidget* m_grid;
  QGridLayout* m_layout;
  QScrollBar* m_pinnedBar;
  // The page's scroll area around the table, if any.
  QPointer<QAbstractScrollArea> m_page;
  int m_rows = 0;
};
