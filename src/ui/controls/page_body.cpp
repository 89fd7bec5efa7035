#include "ui/controls/page_body.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PageBody::PageBody(int maxWidth, Height height, QWidget* parent) : QWidget(parent) {
  const bool fill = height == Height::Fill;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(20, 16, 20, fill ? 0 : 24);
  outer->setSpacing(0);
  auto* centre = new QHBoxLayout;
  centre->setSpacing(0);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("page-body-column"));
  content->setMaximumWidth(maxWidth);
  content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  m_column = new QVBoxLayout(content);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(0);
  // An aligned item keeps its size hint; stretches on both sides let the column take the whole
  // width up to the maximum and centre it beyond.
  centre->addStretch(1);
  centre->addWidget(content, 1000);
  centre->addStretch(1);
  outer->addLayout(centre, fill ? 1 : 0);
  if (!fill) outer->addStretch(1);
}

void PageBody::addWidget(QWidget* widget, int stretch) {
  m_column->addWidget(widget, stretch);
}
