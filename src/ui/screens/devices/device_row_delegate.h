#pragma once

#include <QList>
#include <QRect>
#include <QStyledItemDelegate>

#include "activation/v1/activation.pb.h"
#include "ui/controls/tone_chip.h"

class QAbstractItemView;

// Paints one device of the devices list as a card: a television tile, the id in monospace and the
// label, the chips, the last-seen line and a chevron. In the wide layout the chips stand at the
// trailing side in an area 420 wide; in the narrow one they wrap between title and subtitle.
// Every row has the same height, the one the widest possible set of chips needs at the current
// width, so the list lays out and scrolls without asking each row. A chip's hint shows as the
// tooltip of the spot under the pointer.
class DeviceRowDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kChipAreaWidth = 420;
  // A package set wider than this is cut with an ellipsis; its chip's hint then holds it whole.
  static constexpr int kPackageChipMaxWidth = 220;

  struct Chip {
    ToneChip::Options options;
    QRect rect;
  };
  struct RowLayout {
    QRect card;
    QRect tile;
    QRect chevron;
    QRect title;
    QRect subtitle;
    QList<Chip> chips;
  };

  explicit DeviceRowDelegate(QAbstractItemView* view);

  // Sets the layout for a list of this width; true when the row height changed (the view then
  // lays its items out again).
  bool setGeometry(int width, bool wide);
  bool isWide() const { return m_wide; }
  int rowHeight() const { return m_rowHeight; }
  // Re-reads fonts (after a style or font change).
  void updateMetrics();

  RowLayout layoutRow(const QRect& itemRect, const varnet::activation::v1::Device& device) const;
  // The package set chip, cut to fit kPackageChipMaxWidth.
  ToneChip::Options packageChip(const varnet::activation::v1::Device& device) const;
  static QString subtitleText(const varnet::activation::v1::Device& device);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  // Lines the chips of these widths take in an area, each line filled before the next begins.
  int chipLines(const QList<int>& widths, int areaWidth) const;
  int chipAreaWidth(int cardWidth) const;
  int computeRowHeight() const;

  QAbstractItemView* m_view;
  bool m_wide = true;
  int m_width = 0;
  int m_rowHeight = 0;
  int m_titleHeight = 0;
  int m_subtitleHeight = 0;
  int m_chipHeight = 0;
  // The widest chip of each kind any device can have.
  QList<int> m_widestChips;
};
