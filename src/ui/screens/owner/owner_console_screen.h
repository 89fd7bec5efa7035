#pragma once

#include <QList>
#include <QWidget>

#include "ui/frame/app_context.h"

class QStackedWidget;
class Segments;
class StyledLabel;

// The owner's console: for the auditor and witness roles, a tab bar over seven views of the
// assurance service. A tab is made the first time it is chosen and then kept (hidden, not
// destroyed) while others show, so its fields, data and running calls survive switching. Anyone
// else sees one sentence and nothing is called. A change of session (every token refresh is one)
// re-checks the role in place: while the role holds the tabs are never rebuilt; when it is lost
// they are dropped with their calls, and a role regained starts them afresh.
class OwnerConsoleScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTabCount = 7;

  explicit OwnerConsoleScreen(const AppContext& context, QWidget* parent = nullptr);

  int index() const { return m_index; }
  // Shows the tab at index, making it on its first choice.
  void choose(int index);
  // The tab at index, or null while it was never chosen.
  QWidget* tab(int index) const;

 private:
  void applyAccess();
  void buildConsole();
  void dropConsole();

  AppContext m_context;
  StyledLabel* m_denied = nullptr;
  QWidget* m_console = nullptr;
  Segments* m_segments = nullptr;
  QStackedWidget* m_stack = nullptr;
  QList<QWidget*> m_tabs;
  int m_index = 0;
};
