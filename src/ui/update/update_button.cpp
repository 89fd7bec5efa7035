/*
 * Implements a push button whose enabled state follows from whether it holds an action. Mouse,
 * Space and Enter all end in the clicked signal, which runs the current action; setAction keeps
 * the enabled state and cursor in step with it.
 */
#include "ui/update/update_button.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/update/update_text.h"

namespace {

constexpr int kHeight = 30;
constexpr int kPadding = 14;
constexpr qreal kRadius = 6;

}  // namespace

UpdateButton::UpdateButton(const QString& key, const QString& label, bool primary, QWidget* parent)
    : QAbstractButton(parent), m_primary(primary) {
  setObjectName(key);
  setText(label);
  setFont(UpdateText::font(13, QFont::Medium));
  setFocusPolicy(Qt::TabFocus);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Copied: the action may change the state that replaces it.
    const auto action = m_action;
    if (action) action();
  });
  // Starts inert, so the button is disabled until its owner supplies an action.
  setAction({});
}

void UpdateButton::setAction(std::function<void()> action) {
  m_action = std::move(action);
  const bool active = static_cast<bool>(m_action);
  setEnabled(active);
  setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void UpdateButton::setUpdatePalette(const UpdatePalette& palette) {
  m_palette = palette;
  update();
}

void UpdateButton::keyPressEvent(QKeyEvent* event) {
  // A plain button answers Space only; on the layer Return and Enter press the focused button too.
  const bool activate = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter on the number pad carries the keypad modifier, which is masked out; with Ctrl, Alt or
  // Shift the key goes to the base class. Auto-repeat is left out so that holding the key does not
  // run the action again and again.
  if (activate && !event->isAutoRepeat() && isEnabled() && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
    click();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

QSize UpdateButton::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(text()) + 2 * kPadding, kHeight};
}

void UpdateButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!hasAction()) painter.setOpacity(kInertOpacity);
  // Half a pixel inwards, so the 1 pixel outline falls on whole pixels and is not cut off at the
  // edge.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = m_primary ? m_palette.accent : m_palette.background;
  if (isDown()) fill = m_primary ? fill.darker(115) : m_palette.secondaryBackground;
  painter.setBrush(fill);
  painter.setPen(m_primary ? QPen(Qt::NoPen) : QPen(m_palette.border, 1));
  painter.drawRoundedRect(frame, kRadius, kRadius);
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    // On a primary button an accent ring would vanish into the accent fill, so the text colour is
    // used.
    painter.setPen(QPen(m_primary ? m_palette.text : m_palette.accent, 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
  }
  painter.setPen(m_primary ? QColor(Qt::white) : m_palette.text);
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter, text());
}
