/*
 * Stacks the items in a new column without a parent, adding a hairline before each but the first:
 * three items get two.
 */
#include "ui/controls/divided.h"

#include <QVBoxLayout>

#include "ui/controls/hairline.h"

QWidget* divided(const QList<QWidget*>& items) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int i = 0; i < items.size(); ++i) {
    if (i > 0) layout->addWidget(new Hairline);
    layout->addWidget(items.at(i));
  }
  return column;
}
