#pragma once

#include <functional>

class QMenuBar;
class QWidget;
struct AppContext;

// What the root shows: the sign-in screen while signed out, the shell while signed in, and the
// menu bar around both. Each is created afresh whenever the root needs it.
struct HomePages {
  std::function<QWidget*(const AppContext&)> signIn;
  std::function<QWidget*(const AppContext&)> shell;
  std::function<QMenuBar*(const AppContext&, QWidget* parent)> menu;
};
