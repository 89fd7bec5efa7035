#pragma once

#include <QList>

class QWidget;

// A column of the items at full width with a hairline (no inset) between neighbours. No items give
// an empty column.
QWidget* divided(const QList<QWidget*>& items);
