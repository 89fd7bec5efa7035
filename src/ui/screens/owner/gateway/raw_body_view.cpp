/*
 * Takes the text at construction but hands it to the editor only in the first show event, and
 * sizes itself meanwhile from a count of line feeds, so a layout can place the view while its
 * document is still empty. Until that event body() answers from the held copy, afterwards from the
 * editor. The colours follow the palette: a palette change reapplies them.
 */
#include "ui/screens/owner/gateway/raw_body_view.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QFontMetrics>
#include <QScrollBar>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_text.h"

namespace {

constexpr qreal kFontSize = 12;

}  // namespace

RawBodyView::RawBodyView(const QString& body, QWidget* parent)
    : QPlainTextEdit(parent), m_pending(body), m_lines(int(body.count(QLatin1Char('\n'))) + 1) {
  setObjectName(QStringLiteral("raw-body"));
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setWordWrapMode(QTextOption::NoWrap);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setUndoRedoEnabled(false);
  setFont(AppText::monoFont(kFontSize));
  applyLook();
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString RawBodyView::body() const {
  return m_placed ? toPlainText() : m_pending;
}

void RawBodyView::showEvent(QShowEvent* event) {
  if (!m_placed) {
    m_placed = true;
    setPlainText(std::exchange(m_pending, QString()));
  }
  QPlainTextEdit::showEvent(event);
}

// Counts lines from m_lines, which is known before the text is placed: a body with 2 line feeds
// gets room for 3 lines, one with 40 has 41 and is held to 18.
int RawBodyView::visibleHeight() const {
  const int lines = std::clamp(m_lines, 1, kVisibleLines);
  const QFontMetrics metrics(font());
  // One line more than the text when the sideways bar may show under it.
  const int bar = horizontalScrollBar()->sizeHint().height();
  return lines * metrics.lineSpacing() + 2 * int(document()->documentMargin()) + frameWidth() * 2 + bar;
}

QSize RawBodyView::sizeHint() const {
  return {QPlainTextEdit::sizeHint().width(), visibleHeight()};
}

QSize RawBodyView::minimumSizeHint() const {
  return {80, visibleHeight()};
}

void RawBodyView::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
    applyLook();
}

void RawBodyView::applyLook() {
  const AppColors colors = AppColors::of(parentWidget());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, colors.fieldBackground);
  palette.setColor(QPalette::Text, colors.label);
  // setPalette raises another PaletteChange, which comes back here through changeEvent; stopping
  // on an equal palette ends that loop.
  if (palette == this->palette()) return;
  setPalette(palette);
}
