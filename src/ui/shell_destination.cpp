/*
 * Lists the shell's destinations and filters them for a session. Settings builds its own screen
 * from the AppContext; the other five rows build a placeholder page that only needs a title.
 */
#include "ui/shell_destination.h"

#include "core/session.h"
#include "ui/screens/placeholder_page.h"
#include "ui/screens/settings_screen.h"

namespace {

// The title is captured by value because the returned builder outlives the string passed in.
std::function<QWidget*(const AppContext&)> placeholder(const QString& title) {
  return [title](const AppContext&) { return new PlaceholderPage(title); };
}

}  // namespace

const QList<ShellDestination>& allDestinations() {
  // Values are positional, so their order must match the fields of ShellDestination; the last one
  // is ownerOnly.
  static const QList<ShellDestination> kAll = {
      {QStringLiteral("Pairings"), QStringLiteral("Pairings"), IconGlyph::QrCode, IconGlyph::QrCodeScanner,
       placeholder(QStringLiteral("Pairings")), false},
      {QStringLiteral("Activate"), QStringLiteral("Activate"), IconGlyph::LibraryAdd, IconGlyph::LibraryAdd,
       placeholder(QStringLiteral("Activate")), false},
      {QStringLiteral("Devices"), QStringLiteral("Devices"), IconGlyph::Tv, IconGlyph::Tv,
       placeholder(QStringLiteral("Devices")), false},
      {QStringLiteral("Proposals"), QStringLiteral("Proposals"), IconGlyph::PeopleOutline, IconGlyph::People,
       placeholder(QStringLiteral("Proposals")), false},
      {QStringLiteral("Owner's console"), QStringLiteral("Owner"), IconGlyph::VerifiedUser,
       IconGlyph::VerifiedUser, placeholder(QStringLiteral("Owner's console")), true},
      {QStringLiteral("Settings"), QStringLiteral("Settings"), IconGlyph::Settings, IconGlyph::Settings,
       [](const AppContext& context) { return new SettingsScreen(context); }, false},
  };
  return kAll;
}

// Returns copies, six rows for an owner and five otherwise. The role is read during the call, so a
// list already handed out does not follow a later change.
QList<ShellDestination> shellDestinations(const Session& session) {
  QList<ShellDestination> visible;
  for (const ShellDestination& destination : allDestinations()) {
    if (!destination.ownerOnly || session.isOwner()) visible.append(destination);
  }
  return visible;
}
