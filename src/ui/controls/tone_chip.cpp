#include "ui/controls/tone_chip.h"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_text.h"
#include "ui/controls/hint.h"
#include "ui/controls/pixel_copy.h"

namespace {

constexpr int kIconSize = 13;
constexpr int kIconGap = 4;
constexpr int kPadH = 9;
constexpr int kHeight = 22;

// What a chip looks like, as far as its pixels go.
struct ChipLook {
  QString label;
  IconGlyph icon = IconGlyph::None;
  QSize size;
  QRgb background = 0;
  QRgb foreground = 0;
  QRgb backdrop = 0;
  qreal scale = 1;
  QImage::Format format = QImage::Format_Invalid;

  bool operator==(const ChipLook&) const = default;
};

size_t qHash(const ChipLook& look, size_t seed = 0) {
  return qHashMulti(seed, look.label, static_cast<int>(look.icon), look.size.width(), look.size.height(),
                    look.background, look.foreground, look.backdrop, look.scale,
                    static_cast<int>(look.format));
}

// Measured labels and drawn chips, both for the chip font they were made with. A list shows a few
// kinds of chip only; the bound is there for labels that carry data (package sets).
constexpr qsizetype kKeptLooks = 256;

struct Kept {
  QFont application{};
  qreal dpi = 0;
  QFont chip{};
  QHash<QPair<QString, bool>, int> labelWidths;
  QHash<ChipLook, QImage> images;
};

// The caption style in semibold. It depends on the application font and the screen's resolution
// only, never on the widget, and it is kept: a list paints many chips per frame, and building the
// kit's text table for each of them cost several times the painting itself. What was measured and
// drawn in an older chip font goes with it.
Kept& kept() {
  static Kept kept;
  const QFont application = QApplication::font();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal dpi = screen ? screen->logicalDotsPerInchY() : 0;
  if (kept.dpi != dpi || kept.chip.family().isEmpty() || !(kept.application == application)) {
    kept.application = application;
    kept.dpi = dpi;
    kept.chip = AppText::forPalette(QApplication::palette()).caption.font;
    kept.chip.setWeight(QFont::DemiBold);
    kept.labelWidths.clear();
    kept.images.clear();
  }
  return kept;
}

QFont chipFont() {
  return kept().chip;
}

}  // namespace

ToneChip::ToneChip(const Options& options, QWidget* parent) : QWidget(parent), m_options(options) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  Hint::wrap(this, options.hint);
}

void ToneChip::setOptions(const Options& options) {
  const QString hint = m_options.hint;
  const bool resized = options.label != m_options.label || options.icon != m_options.icon;
  const bool changed = resized || options.tone != m_options.tone;
  m_options = options;
  m_options.hint = hint;
  if (!changed) return;
  QAccessibleEvent renamed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&renamed);
  if (resized) updateGeometry();
  update();
}

QFont ToneChip::labelFont() const {
  return chipFont();
}

QSize ToneChip::sizeFor(const Options& options, const QWidget* /*context*/) {
  Kept& kept = ::kept();
  const QPair<QString, bool> key(options.label, options.icon != IconGlyph::None);
  if (const auto found = kept.labelWidths.constFind(key); found != kept.labelWidths.constEnd())
    return {*found, kHeight};
  int width = QFontMetrics(kept.chip).horizontalAdvance(options.label) + 2 * kPadH;
  if (options.icon != IconGlyph::None) width += kIconSize + kIconGap;
  if (kept.labelWidths.size() >= kKeptLooks) kept.labelWidths.clear();
  kept.labelWidths.insert(key, width);
  return {width, kHeight};
}

void ToneChip::paint(QPainter& painter, const QRect& rect, const Options& options, const QWidget* context) {
  const ToneColors colors = AppColors::of(context).tone(options.tone);
  // The painter may belong to a delegate that goes on drawing, so its font, pen and hints are
  // restored at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath capsule;
  const QRectF box(rect);
  // At the usual height of 22 the radius is 11, which gives fully round ends; 20 caps it in taller
  // boxes.
  const qreal radius = qMin<qreal>(20, box.height() / 2);
  capsule.addRoundedRect(box, radius, radius);
  painter.fillPath(capsule, colors.background);

  qreal x = box.left() + kPadH;
  if (options.icon != IconGlyph::None) {
    Icon::paint(painter, QRectF(x, box.top() + (box.height() - kIconSize) / 2.0, kIconSize, kIconSize),
                options.icon, colors.foreground);
    x += kIconSize + kIconGap;
  }
  painter.setFont(chipFont());
  painter.setPen(colors.foreground);
  // One pixel wider than the measured text: in a box 85 wide with an icon, x is 26 and the label
  // gets 51 for its 50.
  painter.drawText(QRectF(x, box.top(), box.right() - x - kPadH + 1, box.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, options.label);
  painter.restore();
}

void ToneChip::paintOver(QPainter& painter, const QRect& rect, const Options& options, const QWidget* context,
                         const QColor& backdrop) {
  const qreal scale = PixelCopy::wholePixelScale(painter);
  const QImage* target = PixelCopy::targetOf(painter);
  if (backdrop.alpha() != 255 || scale == 0 || !target || rect.isEmpty()) {
    paint(painter, rect, options, context);
    return;
  }
  const ToneColors colors = AppColors::of(context).tone(options.tone);
  const ChipLook look{.label = options.label,
                      .icon = options.icon,
                      .size = rect.size(),
                      .background = colors.background.rgba(),
                      .foreground = colors.foreground.rgba(),
                      .backdrop = backdrop.rgba(),
                      .scale = scale,
                      .format = target->format()};
  PixelCopy::copyKept(painter, ::kept().images, kKeptLooks, look, rect, scale, target->format(), backdrop,
                      [&](QPainter& chip) { paint(chip, rect, options, context); });
}

QSize ToneChip::sizeHint() const {
  return sizeFor(m_options, this);
}

QSize ToneChip::minimumSizeHint() const {
  return sizeHint();
}

void ToneChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, rect(), m_options, this);
}
