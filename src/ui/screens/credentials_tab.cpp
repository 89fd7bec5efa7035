/*
 * Supplies the Credentials tab as a placeholder page; the context goes unused.
 */
#include "ui/screens/owner_tabs.h"
#include "ui/screens/placeholder_page.h"

QWidget* makeCredentialsTab(const AppContext&) {
  return new PlaceholderPage(QStringLiteral("Credentials"));
}
