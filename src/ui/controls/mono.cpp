/*
 * Forwards the text and pixel size to StyledLabel with the monospace role.
 */
#include "ui/controls/mono.h"

Mono::Mono(const QString& text, qreal size, QWidget* parent)
    : StyledLabel(text, Options{.role = TextRole::Mono, .pixelSize = size}, parent) {}
