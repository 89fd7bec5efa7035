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

}  // namespace

ToneChip::ToneChip(const Options& options, QWidget* parent) : QWidget(parent), m_options(options) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(options.label);
  Hint::wrap(this, options.hint);
}

QFont ToneChip::labelFont() const {
  QFont font = AppText::of(this).caption.font;
  font.setWeight(QFont::DemiBold);
  return font;
}

QSize ToneChip::sizeHint() const {
  const QFontMetrics metrics(labelFont());
  int width = metrics.horizontalAdvance(m_options.label) + 2 * kPadH;
  if (m_options.icon != IconGlyph::None) width += kIconSize + kIconGap;
  return {width, kHeight};
}

QSize ToneChip::minimumSizeHint() const {
  return sizeHint();
}

void ToneChip::paintEvent(QPaintEvent*) {
  const ToneColors colors = AppColors::of(this).tone(m_options.tone);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath capsule;
  const QRectF box(rect());
  capsule.addRoundedRect(box, qMin<qreal>(20, box.height() / 2), qMin<qreal>(20, box.height() / 2));
  painter.fillPath(capsule, colors.background);

  qreal x = kPadH;
  if (m_options.icon != IconGlyph::None) {
    Icon::paint(painter, QRectF(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize), m_options.icon,
                colors.foreground);
    x += kIconSize + kIconGap;
  }
  painter.setFont(labelFont());
  painter.setPen(colors.foreground);
  painter.drawText(QRectF(x, 0, width() - x - kPadH + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   m_options.label);
}
