/*
 * Makes a placeholder page titled "Release", with no parent given here.
 */
#include "ui/screens/owner_tabs.h"
#include "ui/screens/placeholder_page.h"

QWidget* makeReleaseTab(const AppContext&) {
  return new PlaceholderPage(QStringLiteral("Release"));
}
