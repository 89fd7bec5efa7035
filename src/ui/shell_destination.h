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
  QString title;  // sidebar, menu and narrow bar; also identifies the screen
  QString label;  // short label under the tab bar icon
  IconGlyph icon;
  IconGlyph selectedIcon;
  std::function<QWidget*(const AppContext&)> builder;
  bool ownerOnly = false;
};

// The full table in its fixed order (sidebar, tab bar and "Go" menu all follow it).
const QList<ShellDestination>& allDestinations();
// The rows this session may see: owner-only rows only for owner roles.
QList<ShellDestination> shellDestinations(const Session& session);
