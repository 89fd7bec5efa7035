#pragma once

class QLayout;
class QWidget;

// Takes a widget out of the window at once and deletes it once the event that may have come from
// it (a click on its own back control, say) has been handled. Null is allowed.
void retire(QWidget* widget);

// Empties a layout: every widget it held is hidden at once and deleted once control returns to
// the event loop (a button may be removing its own row from its click handler).
void clearLayout(QLayout* layout);
