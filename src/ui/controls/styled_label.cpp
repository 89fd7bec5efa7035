#include "ui/controls/styled_label.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>

StyledLabel::StyledLabel(const QString& text, const Options& options, QWidget* parent)
    : QLabel(parent), m_options(options) {
  setWordWrap(m_options.wrap && !m_options.elide);
  setTextFormat(Qt::PlainText);
  setStyledText(text);
  applyStyle();
}

StyledLabel::StyledLabel(const QString& text, QWidget* parent) : StyledLabel(text, Options{}, parent) {}

void StyledLabel::setStyledText(const QString& text) {
  setText(m_options.upperCase ? text.toUpper() : text);
}

void StyledLabel::setColor(ColorFn color) {
  m_options.color = std::move(color);
  applyStyle();
}

void StyledLabel::applyStyle() {
  if (m_applying) return;
  m_applying = true;
  // The label's own palette carries the colour set here, so the appearance is read from the parent.
  const QWidget* source = parentWidget();
  const AppText text = source ? AppText::of(source) : AppText::forPalette(QApplication::palette());
  const TextStyle style = m_options.role == TextRole::Mono ? text.mono(m_options.pixelSize.value_or(13))
                                                           : text.style(m_options.role);
  QFont font = style.font;
  if (m_options.pixelSize && m_options.role != TextRole::Mono)
    font = AppText::systemFont(*m_options.pixelSize, font.weight(), font.letterSpacing());
  if (m_options.weight) font.setWeight(QFont::Weight(*m_options.weight));
  if (m_options.letterSpacing) font.setLetterSpacing(QFont::AbsoluteSpacing, *m_options.letterSpacing);
  setFont(font);

  const AppColors colors = source ? AppColors::of(source) : AppColors::forPalette(QApplication::palette());
  const QColor color = m_options.color ? m_options.color(colors) : style.color;
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  setPalette(palette);
  m_applying = false;
  update();
}

void StyledLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ParentChange:
    case QEvent::ApplicationFontChange:
    case QEvent::StyleChange:
      applyStyle();
      break;
    default:
      break;
  }
}

QSize StyledLabel::minimumSizeHint() const {
  if (m_options.wrap && !m_options.elide) {
    // A wrapped label's natural minimum is its longest word, and identifiers and hashes are one
    // long word; narrow windows would overflow, so such words are clipped instead.
    const QSize hint = QLabel::minimumSizeHint();
    return {qMin(hint.width(), fontMetrics().averageCharWidth() * 12), hint.height()};
  }
  if (!m_options.elide) return QLabel::minimumSizeHint();
  const QSize hint = QLabel::minimumSizeHint();
  return {qMin(hint.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3), hint.height()};
}

void StyledLabel::paintEvent(QPaintEvent* event) {
  if (!m_options.elide) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  const QRect area = contentsRect();
  // elidedText ignores the font's letter spacing, so it is asked only when the text does not fit.
  const QString shown = fontMetrics().horizontalAdvance(text()) <= area.width()
                            ? text()
                            : fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
}
