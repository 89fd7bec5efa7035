#include "ui/controls/styled_label.h"

#include <cmath>

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>

StyledLabel::StyledLabel(const QString& text, const Options& options, QWidget* parent)
    : QLabel(parent), m_options(options) {
  // Eliding wins when both options are set, which matches wrapsAnywhere().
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
  if (m_options.weight) AppText::setWeight(font, *m_options.weight);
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
    // Each of these can alter what applyStyle reads. A change of parent counts because the colours
    // and text styles are resolved from the parent.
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

QMargins StyledLabel::indentMargins() const {
  const int m = indent();
  if (m <= 0) return {};
  const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
  return {align & Qt::AlignLeft ? m : 0, align & Qt::AlignTop ? m : 0, align & Qt::AlignRight ? m : 0,
          align & Qt::AlignBottom ? m : 0};
}

int StyledLabel::horizontalExtra() const {
  const QMargins margins = contentsMargins() + indentMargins();
  return margins.left() + margins.right() + 2 * margin();
}

int StyledLabel::verticalExtra() const {
  const QMargins margins = contentsMargins() + indentMargins();
  return margins.top() + margins.bottom() + 2 * margin();
}

StyledLabel::Primed StyledLabel::primedFor(const QTextDocument* document) const {
  return Primed{.document = document,
                .text = text(),
                .font = font(),
                .contents = contentsRect(),
                .margin = margin(),
                .indent = indent(),
                .alignment = int(alignment()),
                .wordWrap = wordWrap(),
                .styleChanges = m_styleChanges};
}

QTextDocument* StyledLabel::documentForInput() {
  auto* document = findChild<QTextDocument*>();
  if (!document) return nullptr;
  const Primed wanted = primedFor(document);
  if (wanted == m_primed &&
      document->defaultTextOption().wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere)
    return document;
  // QLabel sets its document to word wrap whenever it lays it out again (after a resize or a new
  // text); asking it for a height first makes it do so now, and then the mode is set over it.
  (void)QLabel::heightForWidth(width());
  QTextOption option = document->defaultTextOption();
  if (option.wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere) {
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
  }
  m_primed = wanted;
  return document;
}

qreal StyledLabel::layOut(QTextLayout& layout, qreal width, QTextOption::WrapMode wrap) const {
  QString shown = text();
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  layout.setText(shown);
  layout.setFont(font());
  QTextOption option(QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask);
  option.setWrapMode(wrap);
  option.setTextDirection(shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
  layout.setTextOption(option);
  const qreal leading = fontMetrics().leading();
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(qMax<qreal>(1, width));
    if (line.lineNumber() > 0) height += leading;
    height = std::ceil(height);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

bool StyledLabel::hasHeightForWidth() const {
  // Also when a caller replaced the size policy, which drops QLabel's height-for-width flag.
  return wrapsAnywhere() || QLabel::hasHeightForWidth();
}

bool StyledLabel::measuredInputsCurrent() const {
  const bool selectable = findChild<QTextDocument*>() != nullptr;
  const bool same = m_measured.horizontal == horizontalExtra() && m_measured.vertical == verticalExtra() &&
                    m_measured.minimumWidth == minimumWidth() && m_measured.maximumWidth == maximumWidth() &&
                    m_measured.indent == indent() && m_measured.format == textFormat() &&
                    m_measured.wordWrap == wordWrap() && m_measured.selectable == selectable &&
                    m_measured.dpi == logicalDpiY() && m_measured.text == text() && m_measured.font == font();
  if (same) return true;
  m_measured = Measured{.text = text(),
                        .font = font(),
                        .horizontal = horizontalExtra(),
                        .vertical = verticalExtra(),
                        .minimumWidth = minimumWidth(),
                        .maximumWidth = maximumWidth(),
                        .indent = indent(),
                        .format = textFormat(),
                        .wordWrap = wordWrap(),
                        .selectable = selectable,
                        .dpi = logicalDpiY()};
  return false;
}

const StyledLabel::Measured::Natural& StyledLabel::natural() const {
  if (!m_measured.natural) {
    // Wide enough for every paragraph to stay on one line; broken at words only, so that the
    // layout's minimum width is that of the widest word rather than of the widest character.
    constexpr qreal kUnbounded = QWIDGETSIZE_MAX;
    QTextLayout layout;
    Measured::Natural natural;
    natural.height = layOut(layout, kUnbounded, QTextOption::WordWrap);
    for (int i = 0; i < layout.lineCount(); ++i)
      natural.width = qMax(natural.width, layout.lineAt(i).naturalTextWidth());
    natural.widestWord = layout.minimumWidth();
    m_measured.natural = natural;
  }
  return *m_measured.natural;
}

std::pair<QTextLayout*, qreal> StyledLabel::linesFor(qreal width) const {
  const int alignment = int(QStyle::visualAlignment(layoutDirection(), this->alignment()));
  if (!m_measured.lines || m_measured.linesWidth != width || m_measured.linesAlignment != alignment) {
    auto lines = std::make_shared<QTextLayout>();
    lines->setCacheEnabled(true);
    m_measured.linesHeight = layOut(*lines, width);
    m_measured.lines = std::move(lines);
    m_measured.linesWidth = width;
    m_measured.linesAlignment = alignment;
  }
  return {m_measured.lines.get(), m_measured.linesHeight};
}

int StyledLabel::heightForWidth(int width) const {
  if (!wrapsAnywhere()) return QLabel::heightForWidth(width);
  if (const std::optional<int> known = measuredHeight(width)) return *known;
  // Measured from the lines the label draws, also while a document is kept for selection: that
  // document is set up for input only (documentForInput), with the same breaks.
  const int available = qMax(width, minimumWidth()) - horizontalExtra();
  const int height = int(std::ceil(linesFor(available).second)) + verticalExtra();
  rememberHeight(width, height);
  return height;
}

std::optional<int> StyledLabel::measuredHeight(int width) const {
  if (!measuredInputsCurrent()) return std::nullopt;
  for (const auto& [measuredWidth, height] : m_measured.heights)
    if (measuredWidth == width) return height;
  return std::nullopt;
}

void StyledLabel::rememberHeight(int width, int height) const {
  // The four slots are filled in turn, so a fifth width overwrites the oldest entry.
  m_measured.heights[std::size_t(m_measured.next)] = {width, height};
  m_measured.next = (m_measured.next + 1) % int(m_measured.heights.size());
}

QSize StyledLabel::sizeHint() const {
  if (!wrapsAnywhere()) return QLabel::sizeHint();
  measuredInputsCurrent();
  if (m_measured.sizeHint) return *m_measured.sizeHint;
  // As wide as the text on one line, up to about 80 characters, and as high as it then wraps.
  const Measured::Natural& line = natural();
  const qreal capped = qMin<qreal>(line.width, fontMetrics().averageCharWidth() * 80);
  const int width = qMin(int(std::ceil(capped)) + horizontalExtra(), maximumWidth());
  int height = 0;
  if (const std::optional<int> known = measuredHeight(width)) {
    height = *known;
  } else if (qMax(width, minimumWidth()) - horizontalExtra() >= line.width) {
    // Every paragraph fits on its line: the one-line measurement is the height.
    height = int(std::ceil(line.height)) + verticalExtra();
    rememberHeight(width, height);
  } else {
    height = heightForWidth(width);
  }
  m_measured.sizeHint = QSize(width, height);
  return *m_measured.sizeHint;
}

QSize StyledLabel::minimumSizeHint() const {
  if (wrapsAnywhere()) {
    measuredInputsCurrent();
    if (m_measured.minimumSizeHint) return *m_measured.minimumSizeHint;
    // Any width down to a dozen characters works, since even a single long word wraps; as high as
    // the text on one line per paragraph, as a word-wrapped QLabel asks.
    const Measured::Natural& line = natural();
    const int words = int(std::ceil(line.widestWord)) + horizontalExtra();
    m_measured.minimumSizeHint = QSize(qMin(words, fontMetrics().averageCharWidth() * 12 + horizontalExtra()),
                                       int(std::ceil(line.height)) + verticalExtra());
    return *m_measured.minimumSizeHint;
  }
  if (!m_options.elide) return QLabel::minimumSizeHint();
  const QSize hint = QLabel::minimumSizeHint();
  return {qMin(hint.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3), hint.height()};
}

bool StyledLabel::event(QEvent* event) {
  // Selection follows the document's lines, which must be the ones on screen.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::ContextMenu:
    case QEvent::KeyPress:
      if (wrapsAnywhere()) documentForInput();
      break;
    case QEvent::StyleChange:
      ++m_styleChanges;
      break;
    default:
      break;
  }
  return QLabel::event(event);
}

void StyledLabel::paintEvent(QPaintEvent* event) {
  if (wrapsAnywhere()) {
    // Drawn from a layout of its own also while selectable: nothing here may change what the
    // label measures or schedule another paint.
    const QRect area =
        contentsRect().adjusted(margin(), margin(), -margin(), -margin()).marginsRemoved(indentMargins());
    measuredInputsCurrent();
    const auto [lines, height] = linesFor(area.width());
    const QTextLayout& layout = *lines;
    qreal top = area.top();
    if (alignment() & Qt::AlignVCenter)
      top += qMax<qreal>(0, (area.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom)
      top += qMax<qreal>(0, area.height() - height);
    QList<QTextLayout::FormatRange> selections;
    const qsizetype length = layout.text().size();
    if (hasSelectedText() && selectionStart() < length) {
      // As QLabel's text control marks a selection.
      const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
      QTextLayout::FormatRange selection;
      selection.start = selectionStart();
      selection.length = int(qMin<qsizetype>(selectedText().size(), length - selection.start));
      selection.format.setBackground(palette().brush(group, QPalette::Highlight));
      selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
      selections.append(selection);
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), top), selections);
    return;
  }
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
