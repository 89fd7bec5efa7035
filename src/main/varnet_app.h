#pragma once

#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include "main/home_pages.h"
#include "ui/frame/app_context.h"

class PageStack;
class QVBoxLayout;
class ServiceMode;
class Session;
class ShellNavigation;
class ToastHost;
class UpdateHost;

// The application root: hands the shared objects to every screen, chooses between the sign-in
// screen and the shell from the session, holds the stack of pages pushed over them, and keeps the
// menu bar, the update layer and the toast host around them.
class VarnetApp final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    Session* session = nullptr;
    Backend* backend = nullptr;
    // The demo's marks and controls; null with the live service.
    DemoPanel* demo = nullptr;
    HomePages pages = {};
  };

  explicit VarnetApp(Options options, QWidget* parent = nullptr);
  ~VarnetApp() override;

  // The navigation is made on first demand (the menu bar asks for it first).
  AppContext context();
  ServiceMode* serviceMode() const { return m_serviceMode; }
  PageStack* pageStack() const { return m_stack; }
  QWidget* home() const { return m_home; }
  QMenuBar* menuBar() const { return m_menuBar; }

 private:
  void onSessionChanged();
  void showHome();
  void rebuildMenu();

  Session* m_session;
  Backend* m_backend;
  DemoPanel* m_demo;
  HomePages m_pages;
  ServiceMode* m_serviceMode;
  ShellNavigation* m_navigation = nullptr;
  QVBoxLayout* m_layout;
  ToastHost* m_toastHost;
  PageStack* m_stack;
  // Outermost around the pages: the update layer covers the toasts too.
  UpdateHost* m_updateHost;
  QPointer<QWidget> m_home;
  QPointer<QMenuBar> m_menuBar;
  bool m_showingShell = false;
};
