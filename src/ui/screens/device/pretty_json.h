#pragma once

#include <QString>

// A journal's before or after record as the page shows it: "—" for an empty text, a JSON text
// re-encoded with an indent of two spaces (keys in their order, integers of up to 64 bits exact),
// and anything else unchanged.
QString prettyJson(const QString& text);
