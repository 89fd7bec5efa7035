#pragma once

#include <QList>

class QAction;
class QObject;
class Updater;

// The application menu's update items, owned by owner: the version as a disabled line, and
// "Check for Updates…". None without an updater.
QList<QAction*> updateMenuItems(QObject* owner, Updater* updater);
