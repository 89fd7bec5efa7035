#include "main/home_pages_factory.h"

#include "ui/desktop_menu.h"
#include "ui/screens/sign_in_screen.h"
#include "ui/shell.h"

HomePages homePages() {
  return HomePages{
      .signIn = [](const AppContext& context) -> QWidget* { return new SignInScreen(context); },
      .shell = [](const AppContext& context) -> QWidget* { return new Shell(context); },
      .menu = [](const AppContext& context, QWidget* parent) -> QMenuBar* {
        return new DesktopMenu(context, {}, parent);
      },
  };
}
