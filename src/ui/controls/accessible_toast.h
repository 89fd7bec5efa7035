#pragma once

#include <QAccessibleWidget>

class ToastView;

// A toast as a notification (an alert when it reports an error), named by its message.
class AccessibleToast final : public QAccessibleWidget {
 public:
  explicit AccessibleToast(ToastView* toast);

  QAccessible::Role role() const override;
};
