#include "ui/controls/tone_chip.h"

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_text.h"
#include "ui/controls/hint.h"

namespace {

constexpr int kIconSize = 13;
constexpr int kIconGap = 4;
constexpr int kPadH = 9;
constexpr int kHeight = 22;

// The caption style in semibold. It depends on the application font and the screen's resolution
// only, never on the widget, and it is kept: a list paints many chips per frame, and building the
// kit's text table for each of them cost several times the painting itself.
QFont chipFont() {
  struct Kept {
    QFont application{};
    qreal dpi = 0;
    QFont chip{};
  };
  static Kept kept;
  const QFont application = QApplication::font();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal dpi = screen ? screen->logicalDotsPerInchY() : 0;
  if (kept.dpi != dpi || kept.chip.family().isEmpty() || !(kept.application == application)) {
    kept.application = application;
    kept.dpi = dpi;
    kept.chip = AppText::forPalette(QApplication::palette()).caption.font;
    kept.chip.setWeight(QFont::DemiBold);
  }
  return kept.chip;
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
  const QFontMetrics metrics(chipFont());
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
  painter.setFont(chipFont());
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
