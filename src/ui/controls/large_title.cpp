/*
 * Lays out the heading once, then switches the title row between horizontal and vertical as the
 * width changes. resizeEvent() compares the new width with besideWidth(), and the row's direction
 * is itself the record of the current arrangement. minimumSizeHint() reports the narrower stacked
 * need, so that a parent layout can shrink the heading far enough for the switch to happen.
 */
#include "ui/controls/large_title.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include "ui/controls/styled_label.h"

namespace {
constexpr int kSpacing = 8;
}  // namespace

LargeTitle::LargeTitle(const Options& options, QWidget* parent)
    : QWidget(parent), m_trailing(options.trailing) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 14);
  column->setSpacing(2);
  m_row = new QBoxLayout(QBoxLayout::LeftToRight);
  m_row->setSpacing(kSpacing);
  m_title = new StyledLabel(options.title, StyledLabel::Options{.role = TextRole::LargeTitle, .wrap = true});
  m_title->setObjectName(QStringLiteral("large-title"));
  m_row->addWidget(m_title, 1);
  m_controls = new QBoxLayout(QBoxLayout::LeftToRight);
  m_controls->setSpacing(kSpacing);
  for (QWidget* control : m_trailing) m_controls->addWidget(control, 0, Qt::AlignVCenter);
  m_row->addLayout(m_controls);
  column->addLayout(m_row);
  if (!options.subtitle.isEmpty()) {
    auto* subtitle =
        new StyledLabel(options.subtitle, StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
    subtitle->setObjectName(QStringLiteral("large-title-subtitle"));
    column->addWidget(subtitle);
  }
}

bool LargeTitle::trailingBeside() const {
  return m_row->direction() == QBoxLayout::LeftToRight;
}

int LargeTitle::besideWidth() const {
  int width = m_title->minimumSizeHint().width();
  // Each control brings one gap: a title of 120 with controls of 80 and 60 needs 120 + 88 + 68 =
  // 276.
  for (QWidget* control : m_trailing) width += kSpacing + control->sizeHint().width();
  return width;
}

QSize LargeTitle::minimumSizeHint() const {
  // Stacked, the heading needs only its widest part.
  QSize hint = QWidget::minimumSizeHint();
  if (m_trailing.isEmpty()) return hint;
  int controls = 0;
  for (QWidget* control : m_trailing) controls += control->sizeHint().width() + kSpacing;
  // The loop adds one gap too many, so it is taken off: controls of 80 and 60 need 148, which
  // beats a title of 120.
  hint.setWidth(qMax(m_title->minimumSizeHint().width(), controls - kSpacing));
  return hint;
}

void LargeTitle::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_trailing.isEmpty()) return;
  const bool beside = event->size().width() >= besideWidth();
  // Touches the layout only when the arrangement really changes.
  if (beside == trailingBeside()) return;
  m_row->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  m_row->setAlignment(m_controls, beside ? Qt::Alignment() : Qt::AlignLeft);
}
