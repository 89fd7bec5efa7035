#pragma once

#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QStyledItemDelegate>

#include "activation/v1/activation.pb.h"
#include "ui/controls/shaped_line.h"
#include "ui/controls/tone_chip.h"

class QAbstractItemView;
struct AppColors;

// Paints one device of the devices list as a card: a television tile, the id in monospace and the
// label, the chips, the last-seen line and a chevron. In the wide layout the chips stand at the
// trailing side in an area 420 wide; in the narrow one they wrap between title and subtitle.
// Every row has the same height, the one the widest possible set of chips needs at the current
// width, so the list lays out and scrolls without asking each row. A chip's hint shows as the
// tooltip of the spot under the pointer. The texts of the rows painted last are kept laid out, each
// for the text, font and width it was laid out for, and the chips are copied from drawn ones.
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
  // How many rows' texts are kept laid out: more than a tall window shows.
  static constexpr int kKeptRows = 128;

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
  // The opaque colour under the chips of a card, hovered or not; invalid when the card is not opaque.
  QColor chipBackdrop(const AppColors& colors, bool hovered) const;
  // The card with its tile and chevron: copied from a kept image where the list's page colour
  // behind it is known, else painted.
  void paintCard(QPainter& painter, const RowLayout& row, const AppColors& colors, bool hovered) const;
  void drawCard(QPainter& painter, const RowLayout& row, const AppColors& colors, bool hovered) const;

  // The texts of one row, each laid out for what it shows.
  struct RowTexts {
    ShapedLine id;
    ShapedLine label;
    ShapedLine subtitle;
  };
  RowTexts& textsOf(const QString& id) const;

  QAbstractItemView* m_view;
  bool m_wide = true;
  int m_width = 0;
  int m_rowHeight = 0;
  int m_titleHeight = 0;
  int m_subtitleHeight = 0;
  int m_chipHeight = 0;
  // The widest chip of each kind any device can have.
  QList<int> m_widestChips;
  // By device id, the rows used last first.
  mutable QCache<QString, RowTexts> m_texts{kKeptRows};
  // A hovered card's colour (the card's, then the hover fill), for the card and fill it was made of.
  struct HoverBackdrop {
    QRgb card = 0;
    QRgb overlay = 0;
    QColor composed{};
  };
  mutable HoverBackdrop m_hoverBackdrop;
  // Drawn cards, by what their pixels depend on.
  struct CardLook {
    QSize size;
    qreal scale = 1;
    int format = 0;
    QRgb page = 0;
    QRgb card = 0;
    QRgb hover = 0;
    QRgb tint = 0;
    QRgb chevron = 0;
    bool operator==(const CardLook&) const = default;
  };
  friend size_t qHash(const CardLook& look, size_t seed);
  mutable QHash<CardLook, QImage> m_cards;
};
