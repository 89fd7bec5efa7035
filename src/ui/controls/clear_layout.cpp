/*
 * Hides widgets at once but defers their deletion; layout items, which takeAt hands over, are
 * deleted on the spot.
 */
#include "ui/controls/clear_layout.h"

#include <QLayout>
#include <QWidget>

void retire(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}
