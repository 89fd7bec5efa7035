/*
 * Lays out plain rows from controls the caller supplies. Both functions return a row without a
 * parent, so the caller has to place it; the controls added to its layout become the row's
 * children.
 */
#include "ui/controls/tile_row.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/styled_label.h"

QWidget* tileRow(const TileParts& parts) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 11, 16, 11);
  layout->setSpacing(12);
  if (parts.leading) layout->addWidget(parts.leading, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  if (parts.title) texts->addWidget(parts.title);
  if (!parts.subtitle.isEmpty()) {
    auto* subtitle =
        new StyledLabel(parts.subtitle, StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setObjectName(QStringLiteral("tile-subtitle"));
    texts->addWidget(subtitle);
  }
  // The texts take all the spare width, which pushes the trailing control to the row's end.
  layout->addLayout(texts, 1);
  if (parts.trailing) layout->addWidget(parts.trailing, 0, Qt::AlignVCenter);
  return row;
}

QWidget* titleRow(std::initializer_list<QWidget*> controls) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  int index = 0;
  const int last = int(controls.size()) - 1;
  for (QWidget* control : controls) {
    // Only the last control stretches: with three, the factors are 0, 0 and 1. An empty list gives
    // an empty row.
    layout->addWidget(control, index == last ? 1 : 0, Qt::AlignVCenter);
    ++index;
  }
  return row;
}
