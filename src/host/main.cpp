/*
 * Sets up the Qt application, puts the view built by appMain() into the main window and runs the
 * event loop.
 */
#include <QApplication>

#include "host/first_paint_probe.h"
#include "host/main_app_window.h"
#include "main/app_main.h"
#ifdef Q_OS_MACOS
#include "host/mac_window_rules.h"
#endif

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Both names must be set before the window exists, because its default QSettings derives its
  // storage location from them.
  QApplication::setOrganizationName(QStringLiteral("Varnet"));
  QApplication::setApplicationName(QStringLiteral("Orvel"));
  // Closing the main window ends the program.
  QApplication::setQuitOnLastWindowClosed(true);

  MainAppWindow window(appMain());
#ifdef Q_OS_MACOS
  applyMacWindowRules(&window);
#endif
  FirstPaintProbe probe;
  if (qEnvironmentVariableIntValue("ORVEL_REPORT_FIRST_PAINT") == 1) window.installEventFilter(&probe);
  window.show();
  return QApplication::exec();
}
