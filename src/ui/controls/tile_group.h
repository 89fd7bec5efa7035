#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// Tiles stacked in one card, with a hairline inset 16 between consecutive tiles, under the header
// in upper-case group-header style.
class TileGroup final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString header{};
    QList<QWidget*> tiles{};
    QMargins padding{0, 0, 0, 16};
  };

  explicit TileGroup(const Options& options, QWidget* parent = nullptr);

  void addTile(QWidget* tile);
  int tileCount() const { return m_count; }

 private:
  // Rows without a leading control keep its room when another row of the group has one, so that
  // every title of the group starts at the same place.
  void alignTitles();

  QVBoxLayout* m_stack;
  QList<QPointer<QWidget>> m_tiles;
  int m_count = 0;
};
