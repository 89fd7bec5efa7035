/*
 * Builds the menu bar once, from the session as it is at construction, and connects each item to
 * the navigation, the session, the application or the window. The order of the build steps is the
 * order of the menus from left to right. A second part follows the keyboard: a focusChanged
 * handler remembers the widget the focus came from, and Escape in the bar makes returnFocus() give
 * it back.
 */
#include "ui/shell/desktop_menu.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "core/session.h"
#include "core/shell_navigation.h"
#include "ui/controls/styled_label.h"
#include "ui/screens/common/alert_dialog.h"
#include "ui/screens/device/dialogs/open_device_dialog.h"
#include "ui/shell/shell_destination.h"
#include "update/app_identity.h"

DesktopMenu::DesktopMenu(const AppContext& context, ItemsProvider updateItems, QWidget* parent)
    : QMenuBar(parent), m_context(context) {
  setObjectName(QStringLiteral("desktop-menu"));
  buildApplicationMenu(updateItems);

  // Signed out the list is empty, so neither "Go" nor "Account" is made, and goMenu() and
  // accountMenu() return null.
  const QList<ShellDestination> destinations =
      m_context.session->isSignedIn() ? shellDestinations(*m_context.session) : QList<ShellDestination>();
  if (!destinations.isEmpty()) {
    m_go = addMenu(QStringLiteral("Go"));
    m_go->setObjectName(QStringLiteral("menu-go"));
    // Stops at nine because the shortcut is computed as Key_1 + i: index 8 gives Key_9, and a
    // tenth would run past the digits. Twelve destinations give nine items, four give Ctrl+1 to
    // Ctrl+4.
    for (int i = 0; i < std::min<qsizetype>(destinations.size(), 9); ++i) {
      const ShellDestination& destination = destinations.at(i);
      QAction* item = m_go->addAction(destination.title);
      // Qt's Ctrl is the Command key on macOS.
      item->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)));
      item->setShortcutContext(Qt::ApplicationShortcut);
      ShellNavigation* navigation = m_context.navigation;
      // The key is copied into the lambda, since destination refers into a list that is local to
      // the constructor.
      connect(item, &QAction::triggered, navigation,
              [navigation, key = destination.key] { navigation->select(key); });
    }
    m_go->addSeparator();
    QAction* openDevice = m_go->addAction(QStringLiteral("Open Device…"));
    openDevice->setObjectName(QStringLiteral("menu-open-device"));
    openDevice->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    openDevice->setShortcutContext(Qt::ApplicationShortcut);
    // The lambda keeps its own copy of the list. It is not empty inside this branch, so at(shown)
    // holds even when the index falls back to 0.
    connect(openDevice, &QAction::triggered, this, [this, destinations] {
      // With no choice made yet the shell shows its first destination.
      const int shown = std::max(destinationIndex(destinations, m_context.navigation->key()), 0);
      const QString title = destinations.at(shown).title;
      openDeviceById(m_context, window(), title);
    });

    m_account = addMenu(QStringLiteral("Account"));
    m_account->setObjectName(QStringLiteral("menu-account"));
    QAction* signOut = m_account->addAction(QStringLiteral("Sign Out"));
    Session* session = m_context.session;
    // Uses the session alone and not this, because signing out can get this bar replaced while the
    // item is still being handled.
    connect(signOut, &QAction::triggered, session, [session] { session->signOut(); });
  }

  buildWindowMenu();

  // Notes the old widget just when the focus moves onto the bar from elsewhere in the same window.
  // Other moves leave the remembered widget as it was.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (now == this && old && old != this && old->window() == window()) m_focusBefore = old;
  });
}

// The base class handles the key first, so the menu bar has done its own Escape work before the
// focus is moved.
void DesktopMenu::keyPressEvent(QKeyEvent* event) {
  const bool escape = event->key() == Qt::Key_Escape;
  QMenuBar::keyPressEvent(event);
  if (escape) returnFocus();
}

void DesktopMenu::returnFocus() {
  // Escape leaves the bar: the keyboard goes back where it was, or to the window, never staying in
  // a bar with nothing highlighted where typing would go nowhere.
  const QWidget* focused = QApplication::focusWidget();
  if (focused && focused != this && !isAncestorOf(focused)) return;
  setActiveAction(nullptr);
  // m_focusBefore turns null if the widget was deleted. One that is hidden or now sits in another
  // window is passed over too, and the window takes the focus.
  if (m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->window() == window())
    m_focusBefore->setFocus(Qt::MenuBarFocusReason);
  else
    window()->setFocus(Qt::MenuBarFocusReason);
}

void DesktopMenu::buildApplicationMenu(const ItemsProvider& updateItems) {
  const AppIdentity identity = AppIdentity::program();
  QMenu* app = addMenu(identity.name);
  app->setObjectName(QStringLiteral("menu-app"));

  const QString aboutTitle = QStringLiteral("About ") + identity.name;
  QAction* about = app->addAction(aboutTitle);
  about->setObjectName(QStringLiteral("menu-about"));
  // On macOS Qt uses the role to move the item into the system's application menu; the same goes
  // for the quit role below.
  about->setMenuRole(QAction::AboutRole);
  const QString aboutText =
      identity.versionLine() + QStringLiteral("\nOperator console of the Varnet device activation service.");
  connect(about, &QAction::triggered, this, [this, aboutTitle, aboutText] {
    // The console's own dialog rather than the system's message box: it keeps within a narrow
    // window, and it opens without a nested event loop.
    auto* box = new AlertDialog(AlertDialog::Options{.title = aboutTitle,
                                                     .confirmLabel = QStringLiteral("OK"),
                                                     .confirmKey = QStringLiteral("about-ok"),
                                                     .cancelKey = QString()},
                                window());
    box->setObjectName(QStringLiteral("about-dialog"));
    box->body()->addWidget(new StyledLabel(aboutText, StyledLabel::Options{.wrap = true}));
    // open() returns at once, so the dialog frees itself on closing. Each use of the item makes a
    // new one.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  });

  // Calling an empty std::function throws, hence the test. The separator is added just for a
  // non-empty group, otherwise two would follow each other.
  const QList<QAction*> updates = updateItems ? updateItems(app) : QList<QAction*>();
  if (!updates.isEmpty()) {
    app->addSeparator();
    app->addActions(updates);
  }

  // Services, Hide, Hide Others and Show All are the macOS application menu's own; Qt merges them
  // there, and other platforms have none of them.
  app->addSeparator();
  QAction* quit = app->addAction(QStringLiteral("Quit ") + identity.name);
  quit->setMenuRole(QAction::QuitRole);
  quit->setShortcut(QKeySequence::Quit);
  // Closing the windows sends each a close event, which it may refuse; a plain quit need not ask
  // them.
  connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);
}

void DesktopMenu::buildWindowMenu() {
  QMenu* menu = addMenu(QStringLiteral("Window"));
  menu->setObjectName(QStringLiteral("menu-window"));
  QAction* minimize = menu->addAction(QStringLiteral("Minimize"));
  minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  // window() is looked up when the item is used, so it finds the window that holds the bar by
  // then.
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
    // topLevelWidgets() lists hidden windows as well, which are skipped.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible()) top->raise();
    }
  });
#endif
}
