#pragma once

#include <QString>

class QWidget;

// The parts of a list row whose title is a control rather than a text: a chip beside an
// identifier, a monospace subject.
struct TileParts {
  QWidget* leading = nullptr;
  QWidget* title = nullptr;
  QString subtitle{};
  QWidget* trailing = nullptr;
};

// A row laid out as the kit's tiles are (same padding and spacing): leading control, the title with
// the subtitle in footnote style under it, the trailing control. The subtitle is plain text.
QWidget* tileRow(const TileParts& parts);

// A title row: the controls side by side from the start, the last one taking the rest of the width.
QWidget* titleRow(std::initializer_list<QWidget*> controls);
