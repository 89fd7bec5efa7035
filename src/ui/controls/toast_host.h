#pragma once

#include <chrono>
#include <optional>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ui/controls/toast.h"

class ToastView;

// Holds one content widget and draws the current toast above it, bottom centre. A new toast
// replaces the one on screen (toasts never queue) and restarts the timer, so every toast stays
// its full duration (6 seconds unless set otherwise). The close button or the toast's action
// dismisses it; the action runs after the toast is gone.
class ToastHost final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDefaultDuration{6000};

  explicit ToastHost(QWidget* parent = nullptr);

  void setContent(QWidget* content);
  QWidget* content() const { return m_content; }

  // How long a toast stays; tests shorten it.
  void setDuration(std::chrono::milliseconds duration);
  std::chrono::milliseconds duration() const { return m_duration; }

  void showToast(const Toast& toast);
  void dismiss();

  bool hasToast() const { return m_current.has_value(); }
  std::optional<Toast> currentToast() const { return m_current; }

 signals:
  // Emitted when a toast appears, is replaced or goes away.
  void toastChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeView();
  void runAction();

  QWidget* m_content = nullptr;
  std::optional<Toast> m_current{};
  QPointer<ToastView> m_view;
  QTimer m_timer;
  std::chrono::milliseconds m_duration = kDefaultDuration;
};
