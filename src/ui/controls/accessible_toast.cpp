/*
 * Reads the toast's error flag at each role query, so the answer can differ from the role given at
 * construction.
 */
#include "ui/controls/accessible_toast.h"

#include "ui/controls/toast_view.h"

AccessibleToast::AccessibleToast(ToastView* toast) : QAccessibleWidget(toast, QAccessible::Notification) {}

QAccessible::Role AccessibleToast::role() const {
  return static_cast<const ToastView*>(widget())->isError() ? QAccessible::AlertMessage
                                                            : QAccessible::Notification;
}
