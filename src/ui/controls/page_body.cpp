#include "ui/controls/page_body.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PageBody::PageBody(int maxWidth, QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(20, 16, 20, 24);
  outer->setSpacing(0);
  auto* centre = new QHBoxLayout;
  centre->setSpacing(0);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("page-body-column"));
  content->setMaximumWidth(maxWidth);
  // Expanding with a centre alignment: as wide as allowed up to the maximum, then centred.
  content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  m_column = new QVBoxLayout(content);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(0);
  centre->addWidget(content, 1, Qt::AlignHCenter | Qt::AlignTop);
  outer->addLayout(centre);
  outer->addStretch(1);
}

void PageBody::addWidget(QWidget* widget, int stretch) {
  m_column->addWidget(widget, stretch);
}
