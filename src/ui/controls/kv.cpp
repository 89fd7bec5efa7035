/*
 * Builds the whole row in the constructor and keeps no pointers to the labels. Adding them to the
 * layout makes them children of this widget, which then deletes them.
 */
#include "ui/controls/kv.h"

#include <QHBoxLayout>

#include "ui/controls/styled_label.h"

KV::KV(const QString& key, const QString& value, bool mono, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 3, 0, 3);
  row->setSpacing(8);
  auto* keyLabel = new StyledLabel(key, StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
  keyLabel->setObjectName(QStringLiteral("kv-key"));
  keyLabel->setFixedWidth(150);
  keyLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* valueLabel = new StyledLabel(
      value, StyledLabel::Options{.role = mono ? TextRole::Mono : TextRole::Body, .wrap = true});
  valueLabel->setObjectName(QStringLiteral("kv-value"));
  valueLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  valueLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(keyLabel, 0, Qt::AlignTop);
  // The stretch gives the value the spare width: a 400-wide row leaves 400 - 150 - 8 = 242.
  row->addWidget(valueLabel, 1, Qt::AlignTop);
}
