#pragma once

#include <QAccessible>

class QWidget;

// Makes the kit's own controls speak for themselves to assistive technology: segmented controls
// as tab lists with one tab per segment, pressable rows as buttons (expandable ones report their
// state), chips and toasts with their meaning in words. Installed once, before the first window.
void installKitAccessibility();

// Gives a plain container the role it stands for (a list of cards that takes the keyboard focus).
// Called before the widget is first named or shown, so its interface is made with the role.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);
