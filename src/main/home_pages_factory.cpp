#include "main/home_pages_factory.h"

#include "ui/screens/signin/sign_in_screen.h"
#include "ui/shell/desktop_menu.h"
#include "ui/shell/shell.h"
#include "ui/update/update_menu_items.h"
#include "update/updater.h"

HomePages homePages() {
  return HomePages{
      .signIn = [](const AppContext& context) -> QWidget* { return new SignInScreen(context); },
      .shell = [](const AppContext& context) -> QWidget* { return new Shell(context); },
      .menu = [](const AppContext& context, QWidget* parent) -> QMenuBar* {
        // The installed updater is looked up at each build, so every rebuilt menu has the items.
        const DesktopMenu::ItemsProvider updateItems = [](QObject* owner) {
          return updateMenuItems(owner, Updater::installed());
        };
        return new DesktopMenu(context, updateItems, parent);
      },
  };
}
