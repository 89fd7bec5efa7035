#pragma once

#include <chrono>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "ui/frame/app_context.h"
#include "ui/shell/shell_destination.h"

class DesktopNotifier;
class FrozenBanner;
class ProposalWatcher;
class ShellNavButton;
class QHBoxLayout;
class QVBoxLayout;

// The signed-in window: the navigation bar with the identity and sign-out, the banners that concern
// the whole service, the destinations (a sidebar when wide, a tab bar when narrow) and the selected
// destination's screen, built fresh each time it is chosen unless its destination keeps it alive.
// While an approver is signed in it keeps a ProposalWatcher: the count of proposals they may decide
// badges the "Proposals" row and tab, and new ones are announced while the window is not active.
class Shell final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWideFrom = 720;
  static constexpr int kSidebarWidth = 220;
  static constexpr const char* kProposalsKey = "proposals";

  struct Options {
    // The destination table; the program's own unless a test brings one.
    QList<ShellDestination> table = allDestinations();
    // Where new proposals are announced; null: the system's notices, owned by the shell.
    DesktopNotifier* notifier = nullptr;
    std::chrono::milliseconds proposalInterval{30'000};
  };

  explicit Shell(const AppContext& context, QWidget* parent = nullptr);
  // With a destination table of the caller's instead of the program's.
  Shell(const AppContext& context, QList<ShellDestination> table, QWidget* parent = nullptr);
  Shell(const AppContext& context, Options options, QWidget* parent = nullptr);

  bool isWide() const { return m_wide; }
  int visibleCount() const { return static_cast<int>(m_destinations.size()); }
  // The key and the title of the destination on screen.
  QString currentKey() const { return m_screenKey; }
  QString currentTitle() const { return m_screenTitle; }
  QWidget* currentScreen() const { return m_screen; }
  void select(const QString& key);
  // The approver's watcher, or null for any other role.
  ProposalWatcher* proposalWatcher() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int effectiveIndex() const;
  QString identityLine() const;
  void onSessionChanged();
  void rebuildChrome();
  void showSelected();
  void leaveScreen();
  void focusScreen();
  void dropHiddenKept();
  QWidget* buildSidebar();
  QWidget* buildTabBar();
  void updateWatcher();
  void updateBadges();
  void openProposals();

  AppContext m_context;
  QList<ShellDestination> m_table;
  QList<ShellDestination> m_destinations;
  bool m_wide = true;
  QVBoxLayout* m_root;
  QWidget* m_navBar = nullptr;
  QWidget* m_identityLine = nullptr;
  FrozenBanner* m_frozenBanner;
  QHBoxLayout* m_content;
  QWidget* m_sidebar = nullptr;
  QWidget* m_sidebarRule = nullptr;
  QWidget* m_tabBar = nullptr;
  QWidget* m_screenFrame;
  QPointer<QWidget> m_screen;
  QString m_screenKey;
  QString m_screenTitle;
  // Screens of keep-alive destinations, by key, shown or hidden.
  QHash<QString, QPointer<QWidget>> m_kept;
  DesktopNotifier* m_notifier;
  std::chrono::milliseconds m_proposalInterval;
  QPointer<ProposalWatcher> m_watcher;
  // The "Proposals" row or tab on screen, for the badge.
  QList<QPointer<ShellNavButton>> m_proposalButtons;
};
