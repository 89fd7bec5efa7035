#include "ui/update/update_notes.h"

#include <QLabel>
#include <QScrollBar>

#include "ui/update/update_text.h"

UpdateNotes::UpdateNotes(int maxHeight, QWidget* parent)
    : QScrollArea(parent),
      m_maxHeight(maxHeight),
      m_label(UpdateText::label(QStringLiteral("update-notes"))) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWidget(m_label);
  viewport()->setAutoFillBackground(false);
  m_label->setAutoFillBackground(false);
}

void UpdateNotes::setText(const QString& text) {
  if (text == m_label->text()) return;
  m_label->setText(text);
  m_fittedWidth = -1;
}

QString UpdateNotes::text() const {
  return m_label->text();
}

void UpdateNotes::setColor(const QColor& color) {
  UpdateText::setColor(m_label, color);
}

// Measuring wrapped text costs in proportion to its length (notes may be up to a megabyte), so it
// is done once per text and width, not at every change of the updater.
void UpdateNotes::fitWidth(int width) {
  if (width == m_fittedWidth) return;
  m_fittedWidth = width;
  const int full = m_label->heightForWidth(width);
  if (full <= m_maxHeight) {
    setFixedHeight(std::max(full, 0));
    return;
  }
  setFixedHeight(m_maxHeight);
}
