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
  m_label->setText(text);
}

QString UpdateNotes::text() const {
  return m_label->text();
}

void UpdateNotes::setColor(const QColor& color) {
  UpdateText::setColor(m_label, color);
}

void UpdateNotes::fitWidth(int width) {
  const int full = m_label->heightForWidth(width);
  if (full <= m_maxHeight) {
    setFixedHeight(std::max(full, 0));
    return;
  }
  setFixedHeight(m_maxHeight);
}
