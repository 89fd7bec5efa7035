#pragma once

#include <memory>

#include <QFont>
#include <QString>

class QPainter;
class QRect;
class QTextLayout;

// One line of text laid out once and then drawn as often as needed, exactly as
// QPainter::drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text) draws it, cut with an ellipsis
// at the right when it is wider than the room it was laid out for. For painting that repeats the
// same text: a list row draws its texts at every scroll step, and measuring, cutting and shaping
// them anew each time cost more than drawing them.
class ShapedLine final {
 public:
  // Whether the line was laid out for this text in the painter's font and on its device, in this
  // room. Anything else (a new text, a narrower column, another font) needs layOut again.
  bool isFor(const QPainter& painter, const QString& text, int width) const;
  // Lays the text out in the painter's font for a room this wide.
  void layOut(const QPainter& painter, const QString& text, int width);
  // Lays out again unless the line already is for this text, font and room.
  void update(const QPainter& painter, const QString& text, int width) {
    if (!isFor(painter, text, width)) layOut(painter, text, width);
  }

  // The text as drawn: whole, or cut with an ellipsis.
  const QString& shown() const { return m_shown; }
  // The shown text's width, as QFontMetrics::horizontalAdvance gives it.
  int advance() const { return m_advance; }

  // Draws the shown text left-aligned and centred vertically in rect, in the painter's pen.
  void draw(QPainter& painter, const QRect& rect) const;

 private:
  QString m_text;
  QFont m_font;
  int m_width = -1;
  int m_dpi = 0;
  QString m_shown;
  int m_advance = 0;
  qreal m_naturalWidth = 0;
  qreal m_height = 0;
  // Null for a text drawText lays out with rules of its own (line breaks, tabs, right to left):
  // drawn through drawText each time.
  std::shared_ptr<QTextLayout> m_layout;
};
