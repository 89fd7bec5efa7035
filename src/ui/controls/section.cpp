/*
 * Nests a header row and a body column inside an AppCard, which is the single item of the
 * section's own layout. Content given to the constructor is just the first item of the body
 * column, so later additions through body() line up below it.
 */
#include "ui/controls/section.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/app_card.h"
#include "ui/controls/styled_label.h"

Section::Section(const QString& title, QWidget* content, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  // Wraps in a narrow window rather than pushing the trailing control out of it.
  auto* titleLabel =
      new StyledLabel(title, StyledLabel::Options{.role = TextRole::Title, .pixelSize = 17, .wrap = true});
  titleLabel->setObjectName(QStringLiteral("section-title"));
  header->addWidget(titleLabel, 1);
  if (trailing) header->addWidget(trailing, 0, Qt::AlignVCenter);
  column->addLayout(header);
  // Created even when there is no content, so body() can be filled after construction.
  m_body = new QVBoxLayout;
  m_body->setSpacing(8);
  if (content) m_body->addWidget(content);
  column->addLayout(m_body);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The outer margin leaves 14 below the card, which keeps stacked sections apart.
  layout->addWidget(new AppCard(AppCard::Options{
      .child = inner, .padding = QMargins(14, 14, 14, 14), .margin = QMargins(0, 0, 0, 14)}));
}
