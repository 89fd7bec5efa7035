#include "ui/controls/shaped_line.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

namespace {

// A line as wide as drawText lays out a line that does not wrap.
constexpr qreal kUnboundedWidth = 0x01000000;

// Characters drawText turns into something else (breaks, tabs, spaces, alternatives); a text with
// any of them is left to drawText, as is any text of a right-to-left painter.
bool drawnAsIs(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x9c || c == QChar::LineSeparator) return false;
  }
  return true;
}

int dpiOf(const QPainter& painter) {
  return painter.device() ? painter.device()->logicalDpiY() : 0;
}

}  // namespace

bool ShapedLine::isFor(const QPainter& painter, const QString& text, int width) const {
  return m_width == width && m_dpi == dpiOf(painter) && m_text == text && m_font == painter.font();
}

void ShapedLine::layOut(const QPainter& painter, const QString& text, int width) {
  m_text = text;
  m_font = painter.font();
  m_width = width;
  m_dpi = dpiOf(painter);
  m_layout.reset();
  m_shown = text;
  // Right to left, drawText puts a left-aligned line at the right.
  if (!drawnAsIs(text) || painter.layoutDirection() == Qt::RightToLeft) {
    const QFontMetrics metrics(m_font);
    m_shown = metrics.elidedText(text, Qt::ElideRight, width);
    m_advance = metrics.horizontalAdvance(m_shown);
    return;
  }
  // The options and line drawText gives a text of one line.
  QTextOption option;
  option.setTextDirection(painter.layoutDirection());
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  const auto lay = [&](const QString& shown) {
    auto layout = std::make_shared<QTextLayout>(shown, m_font);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
      line.setLineWidth(kUnboundedWidth);
      line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    return layout;
  };
  // Cutting measures the whole text itself, so a text that looks too long is cut first and only
  // the cut one laid out; one that looks short is laid out, and cut only if it does not fit.
  const QFontMetrics metrics(m_font);
  const bool looksLong = qint64(metrics.averageCharWidth()) * text.size() > width;
  if (looksLong) m_shown = metrics.elidedText(text, Qt::ElideRight, width);
  m_layout = lay(m_shown);
  QTextLine line = m_layout->lineAt(0);
  if (!looksLong && line.isValid() && line.naturalTextWidth() > width) {
    m_shown = metrics.elidedText(text, Qt::ElideRight, width);
    m_layout = lay(m_shown);
    line = m_layout->lineAt(0);
  }
  m_naturalWidth = line.isValid() ? line.naturalTextWidth() : 0;
  m_height = line.isValid() ? line.ascent() + line.descent() : 0;
  m_advance = qRound(m_naturalWidth);
}

void ShapedLine::draw(QPainter& painter, const QRect& rect) const {
  if (m_shown.isEmpty()) return;
  if (!m_layout) {
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, m_shown);
    return;
  }
  const QRectF room(rect);
  const QPointF at(room.x(), room.y() + (room.height() - m_height) / 2);
  // drawText clips to its rect only when the line's box overflows it.
  const bool clip = !room.contains(QRectF(at, QSizeF(m_naturalWidth, m_height)));
  if (clip) {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
  }
  m_layout->lineAt(0).draw(&painter, at);
  if (clip) painter.restore();
}
