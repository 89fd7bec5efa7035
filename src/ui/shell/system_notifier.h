#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

#include "ui/frame/desktop_notifier.h"

class QSystemTrayIcon;
class QWidget;

// The system's own notices: a message from the notification area where the platform has one that
// shows messages (a click on it runs the caller's action), else the window asks for attention
// (its task bar entry flashes, or the dock icon bounces), which cannot be clicked as a message.
// The notification area icon is created with the first message and stays while this object lives.
class SystemNotifier final : public QObject, public DesktopNotifier {
  Q_OBJECT

 public:
  explicit SystemNotifier(QWidget* window, QObject* parent = nullptr);
  ~SystemNotifier() override;

  void notify(const QString& title, const QString& message, std::function<void()> onClicked) override;

 private:
  QPointer<QWidget> m_window;
  QSystemTrayIcon* m_tray = nullptr;
  std::function<void()> m_onClicked;
};
