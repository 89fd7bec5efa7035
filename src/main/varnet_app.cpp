#include "main/varnet_app.h"

#include <QMenuBar>
#include <QVBoxLayout>

#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "ui/controls/toast_host.h"
#include "ui/frame/page_stack.h"
#include "ui/update/update_host.h"
#include "update/app_identity.h"
#include "update/updater.h"

VarnetApp::VarnetApp(Options options, QWidget* parent)
    : QWidget(parent),
      m_session(options.session),
      m_backend(options.backend),
      m_demo(options.demo),
      m_pages(std::move(options.pages)),
      m_serviceMode(new ServiceMode(this)),
      m_layout(new QVBoxLayout(this)),
      m_toastHost(new ToastHost()),
      m_stack(new PageStack()),
      m_updateHost(new UpdateHost(m_toastHost, Updater::installed(), this)) {
  setObjectName(QStringLiteral("varnet-app"));
  setWindowTitle(AppIdentity::program().name);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  m_layout->addWidget(m_updateHost);
  m_toastHost->setContent(m_stack);

  connect(m_session, &Session::changed, this, &VarnetApp::onSessionChanged);
  rebuildMenu();
  showHome();
}

VarnetApp::~VarnetApp() = default;

AppContext VarnetApp::context() {
  if (!m_navigation) {
    m_navigation = new ShellNavigation(m_session, this);
    // A choice of destination closes whatever was pushed over the shell, even the same one again.
    connect(m_navigation, &ShellNavigation::chosen, m_stack, &PageStack::closePushed);
  }
  return AppContext{.session = m_session,
                    .serviceMode = m_serviceMode,
                    .backend = m_backend,
                    .navigation = m_navigation,
                    .pages = m_stack,
                    .demo = m_demo};
}

void VarnetApp::onSessionChanged() {
  // A freeze reported in one session says nothing about the next one.
  if (!m_session->isSignedIn()) m_serviceMode->setFrozen(false);
  rebuildMenu();
  // A token refresh changes the session too; only a sign-in or sign-out swaps the page.
  if (m_session->isSignedIn() != m_showingShell) showHome();
}

void VarnetApp::showHome() {
  m_showingShell = m_session->isSignedIn();
  const auto& factory = m_showingShell ? m_pages.shell : m_pages.signIn;
  QWidget* page = factory ? factory(context()) : new QWidget();
  // Closes the pages pushed over the old home page with it.
  m_stack->setHome(page);
  m_home = page;
}

void VarnetApp::rebuildMenu() {
  if (!m_pages.menu) return;
  if (m_menuBar) {
    // Out of the window at once, so its shortcuts never compete with the new menu's.
    m_menuBar->hide();
    m_menuBar->setParent(nullptr);
    m_menuBar->deleteLater();
  }
  m_menuBar = m_pages.menu(context(), this);
  m_layout->setMenuBar(m_menuBar);
  // Shown now rather than on the next pass of the event loop, so its shortcuts work at once.
  if (isVisible()) m_menuBar->show();
}
