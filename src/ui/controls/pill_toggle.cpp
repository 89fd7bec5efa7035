/*
 * Draws a checkable button whose state belongs to its owner. A click reaches nextCheckState(),
 * which only reports the wanted value; the owner answers with setSelected(), which changes the
 * state and starts the fade. The fade drives m_level, from 0 for off to 1 for on, and painting
 * mixes the background from it.
 */
#include "ui/controls/pill_toggle.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_text.h"
#include "ui/controls/focus_ring.h"
#include "ui/controls/icons.h"
#include "ui/controls/keyboard_focus.h"

namespace {

constexpr int kHeight = 32;
constexpr int kPadH = 14;
constexpr int kCheckSize = 14;
constexpr int kCheckGap = 5;
constexpr qreal kRadius = 16;

QColor mix(const QColor& a, const QColor& b, qreal t) {
  return QColor::fromRgbF(
      float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
      float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

PillToggle::PillToggle(const Options& options, QWidget* parent)
    : QAbstractButton(parent),
      m_onChanged(options.onChanged),
      m_fade(new QVariantAnimation(this)),
      m_level(options.selected ? 1.0 : 0.0),
      m_focus(new KeyboardFocus(this)) {
  setText(options.label);
  setAccessibleName(options.label);
  setCheckable(true);
  setChecked(options.selected);
  // Without a callback a press could have no effect, so the pill is disabled.
  setEnabled(bool(m_onChanged));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_fade->setDuration(150);
  connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& level) {
    m_level = level.toReal();
    update();
  });
}

void PillToggle::setSelected(bool selected) {
  if (selected == isChecked()) return;
  setChecked(selected);
  m_fade->stop();
  // Starting from the current level lets a change halfway through reverse smoothly: turned off at
  // 0.4, it fades from 0.4 rather than jumping to 1.
  m_fade->setStartValue(m_level);
  m_fade->setEndValue(selected ? 1.0 : 0.0);
  m_fade->start();
  // The check mark changes the size hint, so the layout has to ask again.
  updateGeometry();
}

void PillToggle::setOnChanged(std::function<void(bool)> onChanged) {
  m_onChanged = std::move(onChanged);
  setEnabled(bool(m_onChanged));
}

// Replaces the base class's automatic toggle, so the pill stays as it is if the owner declines the
// change.
void PillToggle::nextCheckState() {
  if (m_onChanged) m_onChanged(!isChecked());
}

QFont PillToggle::labelFont() const {
  QFont font = AppText::of(this).footnote.font;
  font.setWeight(QFont::DemiBold);
  return font;
}

QSize PillToggle::sizeHint() const {
  const QFontMetrics metrics(labelFont());
  // A label 60 wide gives 60 + 28 = 88 when off, and 88 + 14 + 5 = 107 when on.
  int width = metrics.horizontalAdvance(text()) + 2 * kPadH;
  if (isChecked()) width += kCheckSize + kCheckGap;
  return {width, kHeight};
}

void PillToggle::paintEvent(QPaintEvent*) {
  const AppColors colors = AppColors::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.5);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath pill;
  pill.addRoundedRect(box, kRadius, kRadius);
  const QColor fill = mix(colors.fill, colors.filledOf, m_level);
  painter.fillPath(pill, fill);
  if (isDown()) {
    painter.fillPath(pill, QColor(0, 0, 0, 30));
  }
  if (m_focus->shown()) FocusRing::paint(painter, box, kRadius, colors, fill);
  // The label colour and check mark follow the checked state at once, while the background follows
  // the fade.
  const QColor content = isChecked() ? QColor(Qt::white) : colors.label;
  qreal x = kPadH;
  if (isChecked()) {
    Icon::paint(painter, QRectF(x, (height() - kCheckSize) / 2.0, kCheckSize, kCheckSize), IconGlyph::Check,
                Qt::white);
    x += kCheckSize + kCheckGap;
  }
  painter.setFont(labelFont());
  painter.setPen(content);
  painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
