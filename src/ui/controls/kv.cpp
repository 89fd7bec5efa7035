/*
 * Lays out a key label and a wrapping value label in one row, then pads the key from above so the
 * first lines meet. The padding depends on both fonts, so it is computed at construction and again
 * on show, style, font and palette events.
 */
#include "ui/controls/kv.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>

#include "ui/controls/styled_label.h"

KV::KV(const QString& key, const QString& value, bool mono, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 3, 0, 3);
  row->setSpacing(8);
  m_key = new StyledLabel(key, StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
  m_key->setObjectName(QStringLiteral("kv-key"));
  m_key->setFixedWidth(150);
  m_key->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_value = new StyledLabel(
      value, StyledLabel::Options{.role = mono ? TextRole::Mono : TextRole::Body, .wrap = true});
  m_value->setObjectName(QStringLiteral("kv-value"));
  m_value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(m_key, 0, Qt::AlignTop);
  row->addWidget(m_value, 1, Qt::AlignTop);
  alignBaselines();
}

bool KV::event(QEvent* event) {
  // The base class handles the event first; the margin is measured afterwards.
  const bool result = QWidget::event(event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
      alignBaselines();
      break;
    default:
      break;
  }
  return result;
}

void KV::alignBaselines() {
  // Both labels start at the top; the smaller key font is lowered by the difference of the ascents.
  const int lower = qMax(0, QFontMetrics(m_value->font()).ascent() - QFontMetrics(m_key->font()).ascent());
  // With ascents of 15 for the value and 12 for the key, the key gets a top margin of 3; if the
  // key's ascent is larger, the margin is 0.
  if (m_key->contentsMargins().top() != lower) m_key->setContentsMargins(0, lower, 0, 0);
}
