/*
 * Holds the table of shell destinations and two ways to query it: one copies out the rows a
 * session may see, the other turns a key into a position. No screen is made here; each row carries
 * a builder that creates its screen from an AppContext when called. An index is good only for the
 * list it was found in, because dropping the owner row shifts the rows after it.
 */
#include "ui/shell/shell_destination.h"

#include "core/session.h"
#include "ui/screens/activate/activate_screen.h"
#include "ui/screens/devices/devices_screen.h"
#include "ui/screens/owner/owner_console_screen.h"
#include "ui/screens/pairings/pairings_screen.h"
#include "ui/screens/proposals/proposals_screen.h"
#include "ui/screens/settings/settings_screen.h"

const QList<ShellDestination>& allDestinations() {
  // Built on the first call and shared by later ones, so the returned reference does not dangle
  // when the call ends. Fields a row leaves out, such as ownerOnly and keepAlive, take their
  // defaults of false.
  static const QList<ShellDestination> kAll = {
      {.key = QStringLiteral("pairings"),
       .title = QStringLiteral("Pairings"),
       .label = QStringLiteral("Pairings"),
       .icon = IconGlyph::QrCode,
       .selectedIcon = IconGlyph::QrCodeScanner,
       .builder = [](const AppContext& context) { return new PairingsScreen(context); }},
      {.key = QStringLiteral("activate"),
       .title = QStringLiteral("Activate"),
       .label = QStringLiteral("Activate"),
       .icon = IconGlyph::LibraryAdd,
       .selectedIcon = IconGlyph::LibraryAdd,
       .builder = [](const AppContext& context) { return new ActivateScreen(context); }},
      {.key = QStringLiteral("devices"),
       .title = QStringLiteral("Devices"),
       .label = QStringLiteral("Devices"),
       .icon = IconGlyph::Tv,
       .selectedIcon = IconGlyph::Tv,
       .builder = [](const AppContext& context) { return new DevicesScreen(context); }},
      {.key = QStringLiteral("proposals"),
       .title = QStringLiteral("Proposals"),
       .label = QStringLiteral("Proposals"),
       .icon = IconGlyph::PeopleOutline,
       .selectedIcon = IconGlyph::People,
       .builder = [](const AppContext& context) { return new ProposalsScreen(context); }},
      {.key = QStringLiteral("owner"),
       .title = QStringLiteral("Owner's console"),
       .label = QStringLiteral("Owner"),
       .icon = IconGlyph::VerifiedUser,
       .selectedIcon = IconGlyph::VerifiedUser,
       .builder = [](const AppContext& context) { return new OwnerConsoleScreen(context); },
       .ownerOnly = true},
      {.key = QStringLiteral("settings"),
       .title = QStringLiteral("Settings"),
       .label = QStringLiteral("Settings"),
       .icon = IconGlyph::Settings,
       .selectedIcon = IconGlyph::Settings,
       .builder = [](const AppContext& context) { return new SettingsScreen(context); }},
  };
  return kAll;
}

// Keeps the table's order. With the full table and no owner role the owner row goes and settings
// moves from index 5 to index 4.
QList<ShellDestination> shellDestinations(const Session& session, const QList<ShellDestination>& table) {
  QList<ShellDestination> visible;
  for (const ShellDestination& destination : table) {
    if (!destination.ownerOnly || session.isOwner()) visible.append(destination);
  }
  return visible;
}

// Scans from the front, so the first row wins if a key occurs twice, and an empty list gives -1.
int destinationIndex(const QList<ShellDestination>& rows, const QString& key) {
  for (int i = 0; i < rows.size(); ++i) {
    if (rows.at(i).key == key) return i;
  }
  return -1;
}
