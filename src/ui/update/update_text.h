#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QString>

#include "update/update_phase.h"

class QLabel;

// The update layer's text style and its two derived texts.
namespace UpdateText {

// The system interface font at the given size (logical pixels) and weight, with digits of one width so that a
// changing percentage does not shift the text around it. Qt 6.4 cannot switch a font's tabular
// figures on, so the family is chosen instead: the system font when its digits already share one
// advance, else the first installed family of a short list whose default digits do, else the
// system's fixed-pitch font.
QFont font(int size = 13, QFont::Weight weight = QFont::Normal);
// The family font() uses; its ten digits have one advance whenever any candidate's do.
QString tabularFamily();

// A wrapping label in the layer's style. Its text is always taken as plain text: what it shows may
// come from the update store or a service, and must never be read as markup.
QLabel* label(const QString& key, int size = 13, QFont::Weight weight = QFont::Normal);
void setColor(QLabel* label, const QColor& color);

// What the progress line says in a phase: empty when idle; a download counts no progress as 0 and
// rounds halves away from zero.
QString progress(UpdatePhase phase, std::optional<double> fraction);
// "Orvel 1.1.0 is available".
QString title(const QString& name, const QString& version);

}  // namespace UpdateText
