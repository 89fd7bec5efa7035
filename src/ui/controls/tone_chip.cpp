#include "ui/controls/tone_chip.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_text.h"
#include "ui/controls/hint.h"

namespace {

constexpr int kIconSize = 13;
constexpr int kIconGap = 4;
constexpr int kPadH = 9;
constexpr int kHeight = 22;

QFont chipFont(const QWidget* context) {
  QFont font = AppText::of(context).caption.font;
  font.setWeight(QFont::DemiBold);
  return font;
}

}  // namespace

ToneChip::ToneChip(const Options& options, QWidget* parent) : QWidget(parent), m_options(options) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(options.label);
  Hint::wrap(this, options.hint);
}

QFont ToneChip::labelFont() const {
  return chipFont(this);
}

QSize ToneChip::sizeFor(const Options& options, const QWidget* context) {
  const QFontMetrics metrics(chipFont(context));
  int width = metrics.horizontalAdvance(options.label) + 2 * kPadH;
  if (options.icon != IconGlyph::None) width += kIconSize + kIconGap;
  return {width, kHeight};
}

void ToneChip::paint(QPainter& painter, const QRect& rect, const Options& options, const QWidget* context) {
  const ToneColors colors = AppColors::of(context).tone(options.tone);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath capsule;
  const QRectF box(rect);
  const qreal radius = qMin<qreal>(20, box.height() / 2);
  capsule.addRoundedRect(box, radius, radius);
  painter.fillPath(capsule, colors.background);

  qreal x = box.left() + kPadH;
  if (options.icon != IconGlyph::None) {
    Icon::paint(painter, QRectF(x, box.top() + (box.height() - kIconSize) / 2.0, kIconSize, kIconSize),
                options.icon, colors.foreground);
    x += kIconSize + kIconGap;
  }
  painter.setFont(chipFont(context));
  painter.setPen(colors.foreground);
  painter.drawText(QRectF(x, box.top(), box.right() - x - kPadH + 1, box.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, options.label);
  painter.restore();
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
