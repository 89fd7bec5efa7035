/*
 * Makes the Actions tab a placeholder page without a parent.
 */
#include "ui/screens/owner_tabs.h"
#include "ui/screens/placeholder_page.h"

QWidget* makeActionsTab(const AppContext&) {
  return new PlaceholderPage(QStringLiteral("Actions"));
}
