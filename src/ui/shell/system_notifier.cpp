/*
 * Picks its route afresh on each notice: the tray icon, made once and reused, or an alert on the
 * window. The alert route leaves the stored click action untouched.
 */
#include "ui/shell/system_notifier.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

#include "ui/controls/icons.h"

namespace {
const QColor kTeal(0xFF00796B);
}

SystemNotifier::SystemNotifier(QWidget* window, QObject* parent) : QObject(parent), m_window(window) {}

SystemNotifier::~SystemNotifier() = default;

void SystemNotifier::notify(const QString& title, const QString& message, std::function<void()> onClicked) {
  if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) {
    // The pointer clears itself when the window is destroyed, and the notice is then dropped.
    if (m_window) QApplication::alert(m_window->window());
    return;
  }
  if (!m_tray) {
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = Icon::icon(IconGlyph::People, 32, kTeal);
    m_tray = new QSystemTrayIcon(icon, this);
    m_tray->setToolTip(QApplication::applicationDisplayName());
    // Only the latest message is on screen, so a click answers the latest action.
    connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
      if (m_onClicked) m_onClicked();
    });
    m_tray->show();
  }
  // Stored before the message is shown, so a click on it finds its own action; an empty function
  // makes the click do nothing.
  m_onClicked = std::move(onClicked);
  m_tray->showMessage(title, message, QSystemTrayIcon::Information);
}
