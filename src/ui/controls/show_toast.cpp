#include "ui/controls/show_toast.h"

#include <QDebug>
#include <QWidget>

#include "ui/controls/toast_host.h"

ToastHost* findToastHost(const QWidget* context) {
  // parentWidget() of a dialog is the window it was opened over, so this walk leaves dialogs too.
  for (auto* widget = const_cast<QWidget*>(context); widget; widget = widget->parentWidget()) {
    if (auto* host = qobject_cast<ToastHost*>(widget)) return host;
  }
  return nullptr;
}

void showToast(const QWidget* context, const QString& message, const ToastOptions& options) {
  ToastHost* host = findToastHost(context);
  if (!host) {
    qDebug().noquote() << QStringLiteral("toast (no host): ") + message;
    return;
  }
  host->showToast(Toast{.message = message,
                        .error = options.error,
                        .actionLabel = options.actionLabel,
                        .onAction = options.onAction});
}
