#pragma once

class QDialog;
class QWidget;

// Dialogs stay within the window they open over: in a window narrower than a dialog's own width,
// the dialog takes the window's width less a margin on each side, its texts wrapping to it.

// The width a dialog of natural width takes over parent's window.
int dialogWidthOver(const QWidget* parent, int natural);

// For a dialog that sizes itself (the file dialog): narrows it to the room over its parent's
// window, letting its parts shrink as far as they must.
void fitDialogToWindow(QDialog* dialog);
