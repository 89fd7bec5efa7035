#include "ui/update/update_menu_items.h"

#include <QAction>
#include <QPointer>

#include "update/updater.h"

QList<QAction*> updateMenuItems(QObject* owner, Updater* updater) {
  if (!updater) return {};
  auto* version = new QAction(updater->identity().label(), owner);
  version->setObjectName(QStringLiteral("menu-update-version"));
  version->setEnabled(false);
  auto* check = new QAction(QStringLiteral("Check for Updates…"), owner);
  check->setObjectName(QStringLiteral("menu-check-updates"));
  // Not the preferences or about slot of the macOS application menu: stays where it is placed.
  check->setMenuRole(QAction::NoRole);
  version->setMenuRole(QAction::NoRole);
  const QPointer<Updater> target(updater);
  QObject::connect(check, &QAction::triggered, updater, [target] {
    if (target) target->checkNow();
  });
  return {version, check};
}
