#include "host/main_app_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>

MainAppWindow::MainAppWindow(QWidget* content, QSettings* settings, QWidget* parent)
    : QMainWindow(parent),
      m_settings(settings ? settings : new QSettings()),
      m_ownsSettings(settings == nullptr) {
  setCentralWidget(content);
  // The title must be in place before the window is first shown: X11 takes its legacy WM_NAME only
  // from a title set on the window itself, never from the application's display name.
  const QString title = content ? content->windowTitle() : QString();
  setWindowTitle(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
  setMinimumSize(kMinimumContentSize);
  resize(std::max(kMinimumContentSize.width(), 1100), std::max(kMinimumContentSize.height(), 760));

  // Centre first; a frame remembered from the last run replaces the centred one.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                    size().boundedTo(screen->availableSize()), screen->availableGeometry()));
  }
  const QByteArray remembered = m_settings->value(QLatin1String(kAutosaveName)).toByteArray();
  if (!remembered.isEmpty()) restoreGeometry(remembered);
  m_restored = true;

  // A single document window: it never joins a tab group and is not restored by the system.
  setAttribute(Qt::WA_DeleteOnClose, false);
#ifdef Q_OS_MACOS
  setUnifiedTitleAndToolBarOnMac(false);
#endif
}

MainAppWindow::~MainAppWindow() {
  if (m_ownsSettings) delete m_settings;
}

void MainAppWindow::rememberFrame() {
  if (!m_restored) return;
  m_settings->setValue(QLatin1String(kAutosaveName), saveGeometry());
}

void MainAppWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (isVisible()) rememberFrame();
}

void MainAppWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (isVisible()) rememberFrame();
}

void MainAppWindow::closeEvent(QCloseEvent* event) {
  rememberFrame();
  m_settings->sync();
  QMainWindow::closeEvent(event);
}
