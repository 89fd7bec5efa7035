#pragma once

#include <functional>

#include <QList>
#include <QMenuBar>
#include <QPointer>

#include "ui/frame/app_context.h"

class QAction;

// The menu bar: the application menu, "Go" with one item per visible destination (Ctrl/Command-1
// to 9) and "Open Device…" (Ctrl/Command-L, any device by id), "Account" with "Sign Out" while signed in, and
// the window menu's standard items. The root builds a new one whenever the session changes.
class DesktopMenu final : public QMenuBar {
  Q_OBJECT

 public:
  // Items that other parts of the program put into the application menu, as one group.
  using ItemsProvider = std::function<QList<QAction*>(QObject* owner)>;

  explicit DesktopMenu(const AppContext& context, ItemsProvider updateItems = {}, QWidget* parent = nullptr);

  QMenu* goMenu() const { return m_go; }
  QMenu* accountMenu() const { return m_account; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void returnFocus();
  void buildApplicationMenu(const ItemsProvider& updateItems);
  void buildWindowMenu();

  AppContext m_context;
  QMenu* m_go = nullptr;
  QMenu* m_account = nullptr;
  // Where the keyboard was in the window before it came to the bar.
  QPointer<QWidget> m_focusBefore;
};
