#pragma once

class QLayout;

// Empties a layout: every widget it held is hidden at once and deleted once control returns to
// the event loop (a button may be removing its own row from its click handler).
void clearLayout(QLayout* layout);
