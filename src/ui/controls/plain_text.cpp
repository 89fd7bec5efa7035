/*
 * Switches root itself, if it is a label, and the labels already below it.
 */
#include "ui/controls/plain_text.h"

#include <QLabel>

void showAsPlainText(QWidget* root) {
  if (auto* label = qobject_cast<QLabel*>(root)) label->setTextFormat(Qt::PlainText);
  for (QLabel* label : root->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}
