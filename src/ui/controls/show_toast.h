#pragma once

#include <functional>

#include <QString>

class QWidget;
class ToastHost;

struct ToastOptions {
  bool error = false;
  QString actionLabel{};
  std::function<void()> onAction{};
};

// Shows a toast in the nearest ToastHost above context (dialogs reach the host of the window they
// belong to). Without a host nothing is shown and the debug log gets "toast (no host): " + message.
void showToast(const QWidget* context, const QString& message, const ToastOptions& options = {});

// The nearest ToastHost above context, or null.
ToastHost* findToastHost(const QWidget* context);
