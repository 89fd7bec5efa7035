#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "ui/controls/icons.h"

class QWidget;
class Session;
struct AppContext;

// One row of the shell's destination table.
struct ShellDestination {
  QString key{};    // identifies the destination and its screen; what ShellNavigation selects
  QString title{};  // sidebar, menu and narrow bar
  QString label{};  // short label under the tab bar icon
  IconGlyph icon = IconGlyph::None;
  IconGlyph selectedIcon = IconGlyph::None;
  std::function<QWidget*(const AppContext&)> builder{};
  bool ownerOnly = false;
  // The screen is built once and kept (hidden) while other destinations are shown, instead of
  // being built afresh at every choice.
  bool keepAlive = false;
};

// The full table in its fixed order (sidebar, tab bar and "Go" menu all follow it).
const QList<ShellDestination>& allDestinations();
// The rows of table this session may see: owner-only rows only for owner roles.
QList<ShellDestination> shellDestinations(const Session& session,
                                          const QList<ShellDestination>& table = allDestinations());
// Where the destination with this key stands in rows, or -1.
int destinationIndex(const QList<ShellDestination>& rows, const QString& key);
