/*
 * Turns a device and an item rectangle into card geometry, used both to paint the row and to find
 * the chip under the pointer for a tooltip. The constructor measures fonts and the widest chips
 * through updateMetrics; setGeometry then supplies the list width and mode, and both end in
 * computeRowHeight, whose result sizeHint hands to the view. chipLines and layoutRow wrap by the
 * same rule and must change together, or chips could outgrow the common row height. The const
 * paint methods fill mutable caches of shaped texts, card images and the hover colour.
 */
#include "ui/screens/devices/device_row_delegate.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "ui/controls/app_card.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_text.h"
#include "ui/controls/focus_ring.h"
#include "ui/controls/icons.h"
#include "ui/controls/pixel_copy.h"
#include "ui/format/format.h"
#include "ui/screens/common/device_presentation.h"
#include "ui/screens/devices/device_list_model.h"

namespace pb = varnet::activation::v1;

namespace {

constexpr int kGap = 8;  // between cards
// These measures enter both chipAreaWidth, which decides the row height, and layoutRow, which
// places the parts, so a new element in the card has to be counted in both.
constexpr int kPad = 12;
constexpr int kTileWidth = 28;
constexpr int kTileIcon = 22;
constexpr int kChevron = 16;
constexpr int kSpacing = 12;
constexpr int kChipSpacing = 6;
constexpr int kChipLineSpacing = 4;
constexpr int kTextLineSpacing = 4;
constexpr int kNarrowSpacing = 6;
constexpr int kIdLabelGap = 8;
// Cards kept drawn, hovered or not: this width and the one before (a window being resized makes
// one of each width it passes).
constexpr qsizetype kKeptCards = 4;

// packageChip cuts the label with this font, so it has to match the one the chip's text is drawn
// in, or the cut text would miss its room.
QFont chipLabelFont(const QWidget* context) {
  QFont font = AppText::of(context).caption.font;
  font.setWeight(QFont::DemiBold);
  return font;
}

}  // namespace

// The view is the parent and is also kept in m_view for fonts, palette and focus, so it must not
// be null. m_width is still 0 here, which leaves no chip area: the first height counts a line for
// each non-zero chip width, until setGeometry brings the real width.
DeviceRowDelegate::DeviceRowDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), m_view(view) {
  updateMetrics();
}

// Stores the new row height without reporting a change, unlike setGeometry; a caller that has to
// react compares rowHeight() before and after.
void DeviceRowDelegate::updateMetrics() {
  const AppText text = AppText::of(m_view);
  // The id and the label share the title line in different fonts, so the taller font sets its
  // height.
  m_titleHeight =
      std::max(QFontMetrics(text.mono(13).font).height(), QFontMetrics(text.headline.font).height());
  m_subtitleHeight = QFontMetrics(text.footnote.font).height();

  const auto widest = [this](const QList<ToneChip::Options>& looks) {
    int width = 0;
    for (const ToneChip::Options& look : looks)
      width = std::max(width, ToneChip::sizeFor(look, m_view).width());
    return width;
  };
  QList<ToneChip::Options> statuses;
  // The numbers between MIN and MAX of a protobuf enum may have gaps, so values that are not
  // declared are skipped.
  for (int s = pb::DeviceStatus_MIN; s <= pb::DeviceStatus_MAX; ++s)
    if (pb::DeviceStatus_IsValid(s)) statuses.append(statusChipOptions(pb::DeviceStatus(s)));
  QList<ToneChip::Options> pushes;
  for (int s = pb::PushState_MIN; s <= pb::PushState_MAX; ++s) {
    if (!pb::PushState_IsValid(s)) continue;
    pb::Push push;
    push.set_state(pb::PushState(s));
    pushes.append(pushChipOptions(push));
  }
  QList<ToneChip::Options> latencies;
  // A latency class may have no chip at all; it then adds nothing to the widest width.
  for (int l = pb::LatencyClass_MIN; l <= pb::LatencyClass_MAX; ++l)
    if (pb::LatencyClass_IsValid(l))
      if (const auto look = latencyChipOptions(pb::LatencyClass(l))) latencies.append(*look);
  // One sample label gives the height used for the chips of a row, whatever their text.
  m_chipHeight = ToneChip::sizeFor(ToneChip::Options{.label = QStringLiteral("Ag")}, m_view).height();
  // The package chip must stay first: computeRowHeight caps entry 0, and layoutRow likewise puts
  // the cut package chip at index 0.
  m_widestChips = {kPackageChipMaxWidth, widest(statuses), widest(pushes), widest(latencies)};
  m_rowHeight = computeRowHeight();
}

// Both fields are set before the height is computed, because computeRowHeight reads them. They are
// stored even when false is returned, since packageChip and sizeHint use the width too.
bool DeviceRowDelegate::setGeometry(int width, bool wide) {
  m_width = width;
  m_wide = wide;
  const int height = computeRowHeight();
  if (height == m_rowHeight) return false;
  m_rowHeight = height;
  return true;
}

// What is left between tile and chevron: the card width less 92 (24 padding, 28 tile, 16 chevron,
// two gaps of 12). A card 400 wide leaves 308; one 800 wide leaves 708, cut to 420 in the wide
// layout. layoutRow reaches the same width from its rectangles.
int DeviceRowDelegate::chipAreaWidth(int cardWidth) const {
  const int all = std::max(0, cardWidth - 2 * kPad - kTileWidth - kSpacing - kSpacing - kChevron);
  return m_wide ? std::min(kChipAreaWidth, all) : all;
}

// For an area of 308 and widths 220, 80, 90 and 70, the first two share a line (220 + 6 + 80 =
// 306), 90 would reach 402 and opens a second, and 70 joins it: 2 lines. A chip wider than the
// area takes a line to itself, and a width of zero or less counts as no chip.
int DeviceRowDelegate::chipLines(const QList<int>& widths, int areaWidth) const {
  int lines = 0;
  int used = 0;
  for (int width : widths) {
    if (width <= 0) continue;
    if (lines == 0 || used + kChipSpacing + width > areaWidth) {
      ++lines;
      used = width;
    } else {
      used += kChipSpacing + width;
    }
  }
  return lines;
}

int DeviceRowDelegate::computeRowHeight() const {
  // Next-fit wrapping never takes fewer lines when a chip grows, so the widest chip of every kind
  // gives the most lines any device can need.
  const int area = chipAreaWidth(m_width);
  QList<int> widths = m_widestChips;
  // Caps a copy, so m_widestChips keeps the full width for later calls. The floor of 1 keeps
  // chipLines from skipping the package chip when there is no area.
  if (!widths.isEmpty()) widths[0] = std::min(widths[0], std::max(area, 1));
  const int lines = std::max(1, chipLines(widths, area));
  const int chips = lines * m_chipHeight + (lines - 1) * kChipLineSpacing;
  const int text = m_titleHeight + kTextLineSpacing + m_subtitleHeight;
  // Side by side, the taller of text and chips decides; stacked, their heights add up.
  const int content = m_wide ? std::max(text, chips) : text + 2 * kNarrowSpacing + chips;
  // The gap between cards is part of the row height, and layoutRow takes it off again. In the wide
  // layout a title of 20, a subtitle of 16 and one chip line of 22 give 40 + 24 + 8 = 72.
  return content + 2 * kPad + kGap;
}

// The cap follows the width given to setGeometry, not the item's rectangle, and does not fall
// below 40; layoutRow still clips the chip to its area.
ToneChip::Options DeviceRowDelegate::packageChip(const pb::Device& device) const {
  ToneChip::Options look = packageSetChipOptions(device);
  const int cap = std::min(kPackageChipMaxWidth, std::max(chipAreaWidth(m_width), 40));
  if (ToneChip::sizeFor(look, m_view).width() <= cap) return look;
  // Measuring the chip with an empty label gives the width of everything but the text. With a cap
  // of 220 and a bare chip of 30, the text may take 190.
  ToneChip::Options bare = look;
  bare.label.clear();
  const int room = cap - ToneChip::sizeFor(bare, m_view).width();
  const QString whole = look.label;
  look.label = QFontMetrics(chipLabelFont(m_view)).elidedText(whole, Qt::ElideRight, std::max(room, 0));
  // A hint the chip already has is kept; only an empty one is replaced by the uncut label.
  if (look.hint.isEmpty()) look.hint = whole;
  return look;
}

QString DeviceRowDelegate::subtitleText(const pb::Device& device) {
  return QStringLiteral("last seen ") + fmtAgo(device.last_seen()) + QStringLiteral(" · account ") +
         QString::fromStdString(device.account_id()) + QStringLiteral(" · v") +
         QString::number(device.version());
}

// Results are in the coordinates of itemRect. paint and helpEvent both call this, so a tooltip's
// hit area is the chip as drawn.
DeviceRowDelegate::RowLayout DeviceRowDelegate::layoutRow(const QRect& itemRect,
                                                          const pb::Device& device) const {
  RowLayout out;
  out.card = itemRect.adjusted(0, kGap / 2, 0, -(kGap - kGap / 2));
  const QRect inner = out.card.adjusted(kPad, kPad, -kPad, -kPad);
  out.tile = QRect(inner.left(), inner.top(), kTileWidth, inner.height());
  // QRect::right() is the last pixel inside, hence the + 1 here and below. For an item 400 wide
  // starting at 0, inner ends at 387 and the chevron covers 372 to 387.
  out.chevron = QRect(inner.right() - kChevron + 1, inner.top(), kChevron, inner.height());
  const int left = out.tile.right() + 1 + kSpacing;
  // One past the last usable pixel, while left is the first. In the same 400 wide item they are
  // 360 and 52, which gives the 308 of chipAreaWidth.
  const int right = out.chevron.left() - kSpacing;

  QList<ToneChip::Options> looks = deviceChipOptions(device);
  if (!looks.isEmpty()) looks[0] = packageChip(device);
  QList<QSize> sizes;
  for (const ToneChip::Options& look : looks) sizes.append(ToneChip::sizeFor(look, m_view));

  // Lines of chips filled in order, in an area 420 wide at the trailing side (wide) or under the
  // title (narrow).
  const int areaLeft = m_wide ? std::max(left, right - kChipAreaWidth) : left;
  const int areaWidth = std::max(0, right - areaLeft);
  // Each inner list holds the indices of one line's chips, valid for both sizes and looks.
  QList<QList<int>> lines;
  int used = 0;
  for (int i = 0; i < sizes.size(); ++i) {
    // A chip wider than the area is clipped to it, so it fills one line and does not run over the
    // chevron.
    const int width = std::min(sizes[i].width(), areaWidth);
    if (lines.isEmpty() || used + kChipSpacing + width > areaWidth) {
      lines.append(QList<int>{i});
      used = width;
    } else {
      lines.last().append(i);
      used += kChipSpacing + width;
    }
  }
  const int blockHeight =
      int(lines.size()) * m_chipHeight + std::max(0, int(lines.size()) - 1) * kChipLineSpacing;

  QRect chipArea;
  if (m_wide) {
    chipArea = QRect(areaLeft, inner.top() + (inner.height() - blockHeight) / 2, areaWidth, blockHeight);
    // The text stops before the whole chip area, not before the first chip, so titles end at the
    // same place in rows with few or many chips.
    const int textRight = areaLeft - kSpacing;
    const int textHeight = m_titleHeight + kTextLineSpacing + m_subtitleHeight;
    const int top = inner.top() + (inner.height() - textHeight) / 2;
    out.title = QRect(left, top, std::max(0, textRight - left), m_titleHeight);
    out.subtitle =
        QRect(left, out.title.bottom() + 1 + kTextLineSpacing, out.title.width(), m_subtitleHeight);
  } else {
    // The row is as high as the most lines any device needs; a device with fewer is centred.
    const int height = m_titleHeight + kNarrowSpacing + blockHeight + kNarrowSpacing + m_subtitleHeight;
    // Content taller than the card's inside starts at its top edge instead of above it.
    const int top = inner.top() + std::max(0, (inner.height() - height) / 2);
    out.title = QRect(left, top, areaWidth, m_titleHeight);
    chipArea = QRect(left, out.title.bottom() + 1 + kNarrowSpacing, areaWidth, blockHeight);
    out.subtitle = QRect(left, chipArea.bottom() + 1 + kNarrowSpacing, areaWidth, m_subtitleHeight);
  }

  int y = chipArea.top();
  for (const QList<int>& line : std::as_const(lines)) {
    int lineWidth = 0;
    for (int i : line)
      lineWidth += std::min(sizes[i].width(), chipArea.width()) + (lineWidth ? kChipSpacing : 0);
    // Wide lines end at the trailing edge, so the line's width must be known before its first chip
    // is placed. Chips of 100 and 80 make 186; with the edge at 760 they start at 574 and 680.
    int x = m_wide ? chipArea.right() + 1 - lineWidth : chipArea.left();
    for (int i : line) {
      const int width = std::min(sizes[i].width(), chipArea.width());
      out.chips.append(Chip{.options = looks[i], .rect = QRect(x, y, width, m_chipHeight)});
      x += width + kChipSpacing;
    }
    y += m_chipHeight + kChipLineSpacing;
  }
  return out;
}

// The cache owns the entry and drops the least recently used ones when full, so the reference
// holds only until a call for another id inserts. Finding an entry also marks it as recently used.
DeviceRowDelegate::RowTexts& DeviceRowDelegate::textsOf(const QString& id) const {
  if (RowTexts* kept = m_texts.object(id)) return *kept;
  auto* made = new RowTexts();
  m_texts.insert(id, made);
  return *made;
}

// An invalid result tells paint to draw the chips without a known backdrop.
QColor DeviceRowDelegate::chipBackdrop(const AppColors& colors, bool hovered) const {
  if (colors.card.alpha() != 255) return {};
  if (!hovered) return colors.card;
  HoverBackdrop& kept = m_hoverBackdrop;
  // The blend is redone when either source colour differs, as after a change of theme; the
  // validity test covers the first use.
  if (!kept.composed.isValid() || kept.card != colors.card.rgba() ||
      kept.overlay != colors.systemFill.rgba()) {
    // Blended as the card's fill is, so that a copied chip matches the pixels around it.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(colors.card);
    QPainter blend(&pixel);
    blend.fillRect(pixel.rect(), colors.systemFill);
    blend.end();
    kept = HoverBackdrop{.card = colors.card.rgba(),
                         .overlay = colors.systemFill.rgba(),
                         .composed = QColor::fromRgba(pixel.pixel(0, 0))};
  }
  return kept.composed;
}

// Takes in the same fields as the defaulted equality, so equal looks hash alike. Anything new that
// drawCard's pixels depend on must join CardLook, or an outdated image would be copied.
size_t qHash(const DeviceRowDelegate::CardLook& look, size_t seed) {
  return qHashMulti(seed, look.size.width(), look.size.height(), look.scale, look.format, look.page,
                    look.card, look.hover, look.tint, look.chevron);
}

// Draws nothing that belongs to a particular device, which is what lets one kept image serve many
// rows.
void DeviceRowDelegate::drawCard(QPainter& painter, const RowLayout& row, const AppColors& colors,
                                 bool hovered) const {
  QPainterPath card;
  card.addRoundedRect(QRectF(row.card), AppCard::kRadius, AppCard::kRadius);
  painter.fillPath(card, colors.card);
  if (hovered) painter.fillPath(card, colors.systemFill);
  // Inside the card's padding, clear of the focus ring along its edge.
  const QRect icon(row.tile.left() + (kTileWidth - kTileIcon) / 2, row.tile.center().y() - kTileIcon / 2,
                   kTileIcon, kTileIcon);
  Icon::paint(painter, QRectF(icon), IconGlyph::Tv, colors.tint);
  const QRect chevron(row.chevron.left(), row.chevron.center().y() - kChevron / 2, kChevron, kChevron);
  Icon::paint(painter, QRectF(chevron), IconGlyph::ChevronRight, colors.tertiary);
}

void DeviceRowDelegate::paintCard(QPainter& painter, const RowLayout& row, const AppColors& colors,
                                  bool hovered) const {
  const QWidget* viewport = m_view->viewport();
  const QBrush page = viewport->palette().brush(viewport->backgroundRole());
  const qreal scale = PixelCopy::wholePixelScale(painter);
  const QImage* target = PixelCopy::targetOf(painter);
  // What lies behind the card's corners is known only where the viewport fills itself in one colour.
  if (!viewport->autoFillBackground() || page.style() != Qt::SolidPattern || page.color().alpha() != 255 ||
      scale == 0 || !target || row.card.isEmpty()) {
    // Without a known opaque page colour, a usable scale and a target image, the card is drawn
    // directly and nothing is kept.
    drawCard(painter, row, colors, hovered);
    return;
  }
  // The position is left out on purpose: tile and chevron stand at fixed distances from the card's
  // edges, so its size settles where they go, and rows at different heights share an image.
  const CardLook look{.size = row.card.size(),
                      .scale = scale,
                      .format = int(target->format()),
                      .page = page.color().rgba(),
                      .card = colors.card.rgba(),
                      .hover = hovered ? colors.systemFill.rgba() : 0,
                      .tint = colors.tint.rgba(),
                      .chevron = colors.tertiary.rgba()};
  PixelCopy::copyKept(painter, m_cards, kKeptCards, look, row.card, scale, target->format(), page.color(),
                      [&](QPainter& card) { drawCard(card, row, colors, hovered); });
}

void DeviceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const auto* model = qobject_cast<const DeviceListModel*>(index.model());
  const pb::Device* device = model ? model->deviceAt(index.row()) : nullptr;
  if (!device) return;  // the footer is a widget of its own
  const AppColors colors = AppColors::of(m_view);
  const AppText text = AppText::of(m_view);
  const RowLayout row = layoutRow(option.rect, *device);
  const bool hovered = option.state & QStyle::State_MouseOver;

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The card comes first because it is opaque or tinted over its whole area and would cover
  // anything painted earlier.
  paintCard(*painter, row, colors, hovered);
  if ((option.state & QStyle::State_HasFocus) && m_view->hasFocus())
    FocusRing::paint(*painter, QRectF(row.card), AppCard::kRadius, colors, colors.card);

  const QString id = QString::fromStdString(device->id());
  // Stays valid to the end of this method, as no other id is looked up meanwhile.
  RowTexts& texts = textsOf(id);
  painter->setFont(text.mono(13).font);
  painter->setPen(colors.label);
  // The font must be set on the painter before update, which lays the text out for it; the advance
  // read below in turn needs the updated line.
  texts.id.update(*painter, id, row.title.width());
  texts.id.draw(*painter, row.title);
  // The label follows the id's real width: a title starting at 52 with an id 120 wide puts it at
  // 180. If the id leaves no room, the label is left out.
  const int labelLeft = row.title.left() + texts.id.advance() + kIdLabelGap;
  const QRect labelRect(labelLeft, row.title.top(), row.title.right() + 1 - labelLeft, row.title.height());
  if (labelRect.width() > 0) {
    painter->setFont(text.headline.font);
    painter->setPen(text.headline.color);
    texts.label.update(*painter, QString::fromStdString(device->label()), labelRect.width());
    texts.label.draw(*painter, labelRect);
  }

  const QColor backdrop = chipBackdrop(colors, hovered);
  for (const Chip& chip : row.chips) {
    if (backdrop.isValid())
      ToneChip::paintOver(*painter, chip.rect, chip.options, m_view, backdrop);
    else
      ToneChip::paint(*painter, chip.rect, chip.options, m_view);
  }

  painter->setFont(text.footnote.font);
  painter->setPen(text.footnote.color);
  // The age in the subtitle moves with the clock: a text that reads otherwise is laid out again.
  texts.subtitle.update(*painter, subtitleText(*device), row.subtitle.width());
  texts.subtitle.draw(*painter, row.subtitle);
  painter->restore();
}

// The index is ignored because rows share one height. An empty option rectangle falls back to the
// width from setGeometry.
QSize DeviceRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width() > 0 ? option.rect.width() : m_width, m_rowHeight};
}

bool DeviceRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
  const auto* model = qobject_cast<const DeviceListModel*>(index.model());
  const pb::Device* device = model ? model->deviceAt(index.row()) : nullptr;
  if (device) {
    // The layout is computed afresh from the item's rectangle, so nothing has to be remembered
    // from painting.
    for (const Chip& chip : layoutRow(option.rect, *device).chips) {
      if (chip.rect.contains(event->pos()) && !chip.options.hint.isEmpty()) {
        // Given the chip's rectangle, Qt hides the tooltip once the pointer leaves that chip.
        QToolTip::showText(event->globalPos(), chip.options.hint, view->viewport(), chip.rect);
        return true;
      }
    }
  }
  // Reached off the chips, on a chip without a hint and on a row without a device: a tooltip still
  // showing from another chip is taken down.
  QToolTip::hideText();
  event->ignore();
  return true;
}
