/*
 * Makes the gateway tab as a placeholder page, ignoring the context.
 */
#include "ui/screens/owner_tabs.h"
#include "ui/screens/placeholder_page.h"

QWidget* makeGatewayTab(const AppContext&) {
  return new PlaceholderPage(QStringLiteral("Gateway"));
}
