/*
 * Keeps what is on screen in step with the session's role. applyAccess runs once at construction
 * and again on each session change, building or dropping the console and showing or hiding the
 * refusal sentence. Inside the console, the segment bar and the two shortcuts all end in choose,
 * which makes a missing tab, then moves the stack and the bar together. One index is shared by
 * kTabs, m_tabs, the stack's pages and the segment values, so their order must stay the same.
 */
#include "ui/screens/owner/owner_console_screen.h"

#include <utility>

#include <QHBoxLayout>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/session.h"
#include "ui/controls/segments.h"
#include "ui/controls/styled_label.h"
#include "ui/screens/owner/owner_tabs.h"

namespace {

struct TabRow {
  const char* title;
  QWidget* (*make)(const AppContext&);
};

// A row's place is its tab index. The array's size is fixed by kTabCount, so a row too few would
// compile and leave a null make for choose to call.
const TabRow kTabs[OwnerConsoleScreen::kTabCount] = {
    {"Digest", makeDigestTab},   {"Reconciliation", makeReconciliationTab},
    {"Chain", makeChainTab},     {"Credentials", makeCredentialsTab},
    {"Release", makeReleaseTab}, {"Gateway", makeGatewayTab},
    {"Actions", makeActionsTab},
};

}  // namespace

OwnerConsoleScreen::OwnerConsoleScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName(QStringLiteral("owner-console"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  applyAccess();
  connect(m_context.session, &Session::changed, this, [this] { applyAccess(); });
}

void OwnerConsoleScreen::applyAccess() {
  const bool owner = m_context.session->isOwner();
  if (!owner && m_console) dropConsole();
  if (owner && !m_console) buildConsole();
  if (!owner && !m_denied) {
    m_denied = new StyledLabel(QStringLiteral("The owner's console is for the auditor and witness roles."),
                               StyledLabel::Options{.wrap = true});
    m_denied->setObjectName(QStringLiteral("owner-denied"));
    m_denied->setAlignment(Qt::AlignCenter);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_denied, 1);
  }
  if (m_console) m_console->setVisible(owner);
  if (m_denied) m_denied->setVisible(!owner);
}

void OwnerConsoleScreen::dropConsole() {
  // The tabs go with the role, and with them every call they are waiting on: an answer that lands
  // later finds its tab gone and changes nothing. Deleted later, since the change of role may come
  // from inside one of them.
  QWidget* console = std::exchange(m_console, nullptr);
  console->hide();
  console->setParent(nullptr);
  console->deleteLater();
  // Both widgets belong to the console and go with it. A null m_stack also makes choose return at
  // once. m_index is kept, so a rebuilt console opens on the tab last chosen.
  m_segments = nullptr;
  m_stack = nullptr;
  m_tabs.clear();
}

void OwnerConsoleScreen::buildConsole() {
  m_console = new QWidget;
  auto* column = new QVBoxLayout(m_console);
  column->setContentsMargins(0, 10, 0, 0);
  column->setSpacing(6);

  Segments::Options options{.selected = m_index};
  for (int i = 0; i < kTabCount; ++i)
    options.segments.append({.value = i, .label = QString::fromLatin1(kTabs[i].title)});
  options.onChanged = [this](const QVariant& value) { choose(value.toInt()); };
  m_segments = new Segments(options);
  m_segments->setObjectName(QStringLiteral("owner-tabs"));
  m_segments->setAccessibleName(QStringLiteral("Owner's console tabs"));
  // Centred while it fits; narrower than its strip it takes the width and scrolls sideways.
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(12, 0, 12, 0);
  bar->addStretch(1);
  bar->addWidget(m_segments, 100);
  bar->addStretch(1);
  m_segments->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  column->addLayout(bar);

  m_stack = new QStackedWidget;
  m_stack->setObjectName(QStringLiteral("owner-stack"));
  // Empty pages hold the places of tabs not made yet, so that a stack index equals a tab index
  // from the start.
  for (int i = 0; i < kTabCount; ++i) {
    auto* placeholder = new QWidget;
    m_stack->addWidget(placeholder);
    m_tabs.append(nullptr);
  }
  column->addWidget(m_stack, 1);
  static_cast<QVBoxLayout*>(layout())->addWidget(m_console, 1);

  auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), m_console);
  next->setContext(Qt::WidgetWithChildrenShortcut);
  connect(next, &QShortcut::activated, this, [this] { choose((m_index + 1) % kTabCount); });
  auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), m_console);
  previous->setContext(Qt::WidgetWithChildrenShortcut);
  // Adding kTabCount first keeps the sum from going negative: from tab 0 it gives (0 + 7 - 1) % 7
  // = 6, where -1 % 7 would be -1 and choose would refuse it.
  connect(previous, &QShortcut::activated, this, [this] { choose((m_index + kTabCount - 1) % kTabCount); });

  choose(m_index);
}

void OwnerConsoleScreen::choose(int index) {
  if (!m_stack || index < 0 || index >= kTabCount) return;
  m_index = index;
  if (!m_tabs.at(index)) {
    QWidget* made = kTabs[index].make(m_context);
    QWidget* placeholder = m_stack->widget(index);
    // Made for tab 2, the widget enters at 2 and pushes the placeholder to 3; removing the
    // placeholder brings the later pages back to their own indexes. removeWidget only takes it out
    // of the stack, hence the deleteLater.
    m_stack->insertWidget(index, made);
    m_stack->removeWidget(placeholder);
    placeholder->deleteLater();
    m_tabs[index] = made;
  }
  m_stack->setCurrentIndex(index);
  m_segments->setSelected(index);
}

QWidget* OwnerConsoleScreen::tab(int index) const {
  return index >= 0 && index < m_tabs.size() ? m_tabs.at(index) : nullptr;
}
