/*
 * Makes a placeholder page titled "Reconciliation", with no parent given here.
 */
#include "ui/screens/owner_tabs.h"
#include "ui/screens/placeholder_page.h"

QWidget* makeReconciliationTab(const AppContext&) {
  return new PlaceholderPage(QStringLiteral("Reconciliation"));
}
