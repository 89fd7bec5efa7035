#include "ui/controls/large_title.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/styled_label.h"

LargeTitle::LargeTitle(const Options& options, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 14);
  column->setSpacing(2);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  auto* title =
      new StyledLabel(options.title, StyledLabel::Options{.role = TextRole::LargeTitle, .wrap = true});
  title->setObjectName(QStringLiteral("large-title"));
  row->addWidget(title, 1);
  for (QWidget* control : options.trailing) row->addWidget(control, 0, Qt::AlignVCenter);
  column->addLayout(row);
  if (!options.subtitle.isEmpty()) {
    auto* subtitle =
        new StyledLabel(options.subtitle, StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
    subtitle->setObjectName(QStringLiteral("large-title-subtitle"));
    column->addWidget(subtitle);
  }
}
