/*
 * Builds the whole menu bar during construction, from left to right: the application menu, then Go
 * and Account if the session is signed in and has destinations, then Window. The session is asked
 * once and no later change of it is followed here, so a bar shows the state it was built in. The
 * items act through lambdas on the navigation, the session or the window that holds the bar.
 */
#include "ui/desktop_menu.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>

#include "core/session.h"
#include "core/shell_navigation.h"
#include "ui/shell_destination.h"

DesktopMenu::DesktopMenu(const AppContext& context, ItemsProvider updateItems, QWidget* parent)
    : QMenuBar(parent), m_context(context) {
  setObjectName(QStringLiteral("desktop-menu"));
  buildApplicationMenu(updateItems);

  const QList<ShellDestination> destinations =
      m_context.session->isSignedIn() ? shellDestinations(*m_context.session) : QList<ShellDestination>();
  if (!destinations.isEmpty()) {
    m_go = addMenu(QStringLiteral("Go"));
    m_go->setObjectName(QStringLiteral("menu-go"));
    // The shortcuts are the digit keys 1 to 9, so a tenth destination gets no item. With eleven
    // destinations i runs from 0 to 8, and the item at i = 2 has Ctrl+3.
    for (int i = 0; i < std::min<qsizetype>(destinations.size(), 9); ++i) {
      QAction* item = m_go->addAction(destinations.at(i).title);
      // Qt's Ctrl is the Command key on macOS.
      item->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)));
      item->setShortcutContext(Qt::ApplicationShortcut);
      ShellNavigation* navigation = m_context.navigation;
      // The item passes on its position in the list, so the navigation must count destinations in
      // the same order as shellDestinations.
      connect(item, &QAction::triggered, navigation, [navigation, i] { navigation->select(i); });
    }

    m_account = addMenu(QStringLiteral("Account"));
    m_account->setObjectName(QStringLiteral("menu-account"));
    QAction* signOut = m_account->addAction(QStringLiteral("Sign Out"));
    Session* session = m_context.session;
    connect(signOut, &QAction::triggered, session, [session] { session->signOut(); });
  }

  buildWindowMenu();
}

void DesktopMenu::buildApplicationMenu(const ItemsProvider& updateItems) {
  QMenu* app = addMenu(QStringLiteral("Orvel"));
  app->setObjectName(QStringLiteral("menu-app"));

  QAction* about = app->addAction(QStringLiteral("About Orvel"));
  about->setMenuRole(QAction::AboutRole);
  connect(about, &QAction::triggered, this, [this] {
    QMessageBox::about(
        window(), QStringLiteral("About Orvel"),
        QStringLiteral("Orvel 1.0.0 Beta\nOperator console of the Varnet device activation service."));
  });

  // Calling an empty std::function would throw, so an empty provider counts as no items.
  // QWidget::addActions takes no ownership: the provider has to give its actions an owner, and the
  // menu it receives can be that.
  const QList<QAction*> updates = updateItems ? updateItems(app) : QList<QAction*>();
  if (!updates.isEmpty()) {
    app->addSeparator();
    app->addActions(updates);
  }

  // Services, Hide, Hide Others and Show All are the macOS application menu's own; Qt merges them
  // there, and other platforms have none of them.
  app->addSeparator();
  QAction* quit = app->addAction(QStringLiteral("Quit Orvel"));
  quit->setMenuRole(QAction::QuitRole);
  quit->setShortcut(QKeySequence::Quit);
  // Each window gets a close event and can refuse it, which stops the quit. The program ends with
  // the last window, as is Qt's default.
  connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);
}

void DesktopMenu::buildWindowMenu() {
  QMenu* menu = addMenu(QStringLiteral("Window"));
  menu->setObjectName(QStringLiteral("menu-window"));
  QAction* minimize = menu->addAction(QStringLiteral("Minimize"));
  minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  // window() is looked up when the item is chosen, as the bar may be put into its window only
  // after this constructor has run.
  connect(minimize, &QAction::triggered, this, [this] { window()->showMinimized(); });
  QAction* zoom = menu->addAction(QStringLiteral("Zoom"));
  connect(zoom, &QAction::triggered, this,
          [this] { window()->isMaximized() ? window()->showNormal() : window()->showMaximized(); });
  QAction* fullScreen = menu->addAction(QStringLiteral("Toggle Full Screen"));
  fullScreen->setShortcut(QKeySequence::FullScreen);
  connect(fullScreen, &QAction::triggered, this,
          [this] { window()->isFullScreen() ? window()->showNormal() : window()->showFullScreen(); });
#ifdef Q_OS_MACOS
  QAction* front = menu->addAction(QStringLiteral("Bring All to Front"));
  connect(front, &QAction::triggered, this, [] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      // topLevelWidgets lists hidden windows too, and those are left alone.
      if (top->isVisible()) top->raise();
    }
  });
#endif
}
