/*
 * Lays out the signed-in window and keeps it in step with the navigation, the session, the service
 * mode and the width. A click goes through select() to ShellNavigation, and its changed signal
 * comes back to rebuildChrome() and showSelected(). The chrome is thrown away and built anew each
 * time, while the screen lives in a frame of its own and stays unless another destination is
 * chosen. Both take the selection from effectiveIndex(), so highlight and screen agree.
 * updateWatcher() ties the proposal watcher to the role, and updateBadges() carries its count to
 * the buttons.
 */
#include "ui/shell/shell.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "api/backend.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "ui/controls/clear_layout.h"
#include "ui/controls/frozen_banner.h"
#include "ui/controls/hairline.h"
#include "ui/controls/icon_action.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/selectable.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tone_chip.h"
#include "ui/frame/demo_panel.h"
#include "ui/frame/proposal_watcher.h"
#include "ui/shell/shell_nav_button.h"
#include "ui/shell/system_notifier.h"

Shell::Shell(const AppContext& context, QWidget* parent) : Shell(context, Options{}, parent) {}

Shell::Shell(const AppContext& context, QList<ShellDestination> table, QWidget* parent)
    : Shell(context, Options{.table = std::move(table)}, parent) {}

// Members are initialised in the order of their declaration, so m_table is filled before
// m_destinations reads it. The list must come from m_table, as options.table has been moved from
// by then.
Shell::Shell(const AppContext& context, Options options, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_table(std::move(options.table)),
      m_destinations(shellDestinations(*context.session, m_table)),
      m_root(new QVBoxLayout(this)),
      m_frozenBanner(new FrozenBanner()),
      m_content(new QHBoxLayout()),
      m_screenFrame(new QWidget()),
      m_notifier(options.notifier ? options.notifier : new SystemNotifier(this, this)),
      m_proposalInterval(options.proposalInterval) {
  setObjectName(QStringLiteral("shell"));
  m_root->setContentsMargins(0, 0, 0, 0);
  m_root->setSpacing(0);
  // Order from the top: navigation bar, banners, (narrow) identity line, content, (narrow) tab bar.
  if (m_context.demo) m_root->addWidget(m_context.demo->createBanner());
  m_root->addWidget(m_frozenBanner);
  m_frozenBanner->setVisible(m_context.serviceMode->frozen());
  m_content->setContentsMargins(0, 0, 0, 0);
  m_content->setSpacing(0);
  // The frame is made once and holds the screens, kept ones included, so rebuilding the bars
  // around it does not touch them.
  auto* frameLayout = new QVBoxLayout(m_screenFrame);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  m_content->addWidget(m_screenFrame, 1);
  m_root->addLayout(m_content, 1);

  connect(m_context.serviceMode, &ServiceMode::changed, this,
          [this] { m_frozenBanner->setVisible(m_context.serviceMode->frozen()); });
  connect(m_context.navigation, &ShellNavigation::changed, this, [this] {
    rebuildChrome();
    showSelected();
  });
  connect(m_context.session, &Session::changed, this, &Shell::onSessionChanged);

  // Sets the real layout before the first build, so that resizeEvent() has to rebuild just when
  // the width crosses the limit.
  m_wide = width() >= kWideFrom;
  // Runs before showSelected() because it stores the watcher in m_context, which is what the
  // screen's builder receives.
  updateWatcher();
  rebuildChrome();
  showSelected();
}

// Changes the navigation and nothing else; the chrome and the screen follow through its changed
// signal.
void Shell::select(const QString& key) {
  m_context.navigation->select(key);
}

// A negative index becomes 0, while a key found at 3 stays 3. Callers that pass the result to at()
// rely on m_destinations holding at least one entry.
int Shell::effectiveIndex() const {
  // No choice yet, or one this role may not see: the first destination.
  return std::max(destinationIndex(m_destinations, m_context.navigation->key()), 0);
}

// An operator named "Nord", subject "anvik" and role "viewer" give "Nord · anvik · viewer".
// Without a session state the line is empty.
QString Shell::identityLine() const {
  const auto& state = m_context.session->state();
  if (!state) return {};
  return state->operatorName + QStringLiteral(" · ") + state->subject + QStringLiteral(" · ") + state->role;
}

// After a sign-out the rows and the screen are left as they are. Otherwise the watcher comes
// first, then the rows, then the screen.
void Shell::onSessionChanged() {
  if (!m_context.session->isSignedIn()) return;
  updateWatcher();
  // A refreshed token may carry another role; the visible rows follow it.
  QList<ShellDestination> destinations = shellDestinations(*m_context.session, m_table);
  // Has to be compared before the move below overwrites the old list.
  const bool sameRows = destinations.size() == m_destinations.size();
  m_destinations = std::move(destinations);
  rebuildChrome();
  // If the role lost the destination on screen, effectiveIndex() falls back to 0, the keys differ
  // and the screen changes. Kept screens are dropped afterwards, so the one just left, if it was
  // kept, is already off screen and can be closed too.
  if (!sameRows || m_screenKey != m_destinations.at(effectiveIndex()).key) showSelected();
  dropHiddenKept();
}

// Going from 719 to 720 rebuilds the chrome; going from 800 to 900 does nothing more.
void Shell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = event->size().width() >= kWideFrom;
  if (wide == m_wide) return;
  m_wide = wide;
  rebuildChrome();
}

// Replaces everything that depends on the width, the selection or the identity. The members are
// cleared right after the old widgets are retired, so the parts absent from the new layout stay
// null and the tests below can rely on that.
void Shell::rebuildChrome() {
  for (QWidget* old : {m_navBar, m_identityLine, m_sidebar, m_sidebarRule, m_tabBar}) retire(old);
  m_navBar = m_identityLine = m_sidebar = m_sidebarRule = m_tabBar = nullptr;

  auto* signOut = new IconAction(IconAction::Options{.icon = IconGlyph::Logout,
                                                     .hint = QStringLiteral("Sign out"),
                                                     .onPressed = [this] { m_context.session->signOut(); }});
  signOut->setObjectName(QStringLiteral("sign-out"));
  signOut->setAccessibleName(QStringLiteral("Sign out"));

  if (m_wide) {
    auto* brand = new QWidget();
    auto* brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(8);
    brandRow->addWidget(new IconView(IconGlyph::Antenna, 20, [](const AppColors& c) { return c.tint; }));
    brandRow->addWidget(
        new StyledLabel(QStringLiteral("Orvel"), StyledLabel::Options{.role = TextRole::Headline}));
    auto* identity =
        new StyledLabel(identityLine(), StyledLabel::Options{.role = TextRole::Footnote, .elide = true});
    identity->setObjectName(QStringLiteral("identity-header"));
    identity->setAlignment(Qt::AlignCenter);
    m_navBar = new NavBar(NavBar::Options{.leading = brand, .middle = identity, .trailing = {signOut}});
  } else {
    // The state may be absent, which leaves the chip without text. In the title below, value()
    // gives an empty destination for a missing index where at() would not allow it.
    const QString role = m_context.session->state() ? m_context.session->state()->role : QString();
    auto* chip = new ToneChip(ToneChip::Options{.label = role, .tone = QStringLiteral("neutral")});
    m_navBar = new NavBar(
        NavBar::Options{.title = m_destinations.value(effectiveIndex()).title, .trailing = {chip, signOut}});
    auto* identity =
        new StyledLabel(identityLine(), StyledLabel::Options{.role = TextRole::Caption, .elide = true});
    identity->setObjectName(QStringLiteral("identity-header"));
    identity->setContentsMargins(16, 6, 16, 6);
    m_identityLine = identity;
  }
  m_root->insertWidget(0, m_navBar);
  // The position is looked up because the demo banner may sit above the frozen one. On the first
  // build with that banner the order is bar 0, demo 1, frozen 2, so the line goes in at 3; without
  // it, at 2.
  if (m_identityLine) m_root->insertWidget(m_root->indexOf(m_frozenBanner) + 1, m_identityLine);

  // The two builders append to this list, so buttons of the old chrome have to go first.
  m_proposalButtons.clear();
  if (m_wide) {
    m_sidebar = buildSidebar();
    m_sidebarRule = new Hairline(Hairline::Options{.vertical = true});
    // Positions 0 and 1 put the sidebar and its rule before the screen frame, which is already in
    // the row.
    m_content->insertWidget(0, m_sidebar);
    m_content->insertWidget(1, m_sidebarRule);
  } else {
    m_tabBar = buildTabBar();
    m_root->addWidget(m_tabBar);
  }
  // The buttons are new and have not been given the count yet, so it is applied again.
  updateBadges();
}

QWidget* Shell::buildSidebar() {
  auto* list = new QWidget();
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(10, 12, 10, 12);
  column->setSpacing(2);
  const int selected = effectiveIndex();
  for (int i = 0; i < visibleCount(); ++i) {
    const ShellDestination& destination = m_destinations.at(i);
    auto* row = new ShellNavButton(ShellNavButton::Options{.kind = ShellNavButton::Kind::SidebarRow,
                                                           .text = destination.title,
                                                           .icon = destination.icon,
                                                           .selectedIcon = destination.selectedIcon,
                                                           .selected = i == selected});
    row->setObjectName(QStringLiteral("nav-") + destination.title);
    // Remembered so that updateBadges() can reach the button without searching; buildTabBar() does
    // the same for its tab.
    if (destination.key == QLatin1String(kProposalsKey)) m_proposalButtons.append(row);
    // The key is copied, since destination refers into m_destinations, which a session change
    // replaces.
    connect(row, &QAbstractButton::clicked, this, [this, key = destination.key] { select(key); });
    column->addWidget(row);
  }
  column->addStretch(1);

  auto* scroll = new QScrollArea();
  scroll->setObjectName(QStringLiteral("shell-sidebar"));
  // The rows take the focus, not the column around them.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setFixedWidth(kSidebarWidth);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(list);
  // The scroll area and the list inside both get the card colour, and the list is told to paint
  // its background. The colour is read now, so it lasts until the next rebuild.
  QPalette palette = scroll->palette();
  palette.setColor(QPalette::Window, AppColors::of(this).card);
  scroll->setPalette(palette);
  list->setAutoFillBackground(true);
  list->setPalette(palette);
  return scroll;
}

// The narrow counterpart of buildSidebar(). Tabs show the destination's label instead of its
// title, so the title goes into the tooltip.
QWidget* Shell::buildTabBar() {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("shell-tabbar"));
  auto* column = new QVBoxLayout(bar);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new Hairline());
  auto* row = new QHBoxLayout();
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(0);
  const int selected = effectiveIndex();
  for (int i = 0; i < visibleCount(); ++i) {
    const ShellDestination& destination = m_destinations.at(i);
    auto* tab = new ShellNavButton(ShellNavButton::Options{.kind = ShellNavButton::Kind::Tab,
                                                           .text = destination.label,
                                                           .icon = destination.icon,
                                                           .selectedIcon = destination.selectedIcon,
                                                           .selected = i == selected});
    tab->setObjectName(QStringLiteral("tab-") + destination.title);
    tab->setToolTip(destination.title);
    if (destination.key == QLatin1String(kProposalsKey)) m_proposalButtons.append(tab);
    connect(tab, &QAbstractButton::clicked, this, [this, key = destination.key] { select(key); });
    row->addWidget(tab);
  }
  column->addLayout(row);
  bar->setFixedHeight(51);
  return bar;
}

// Choosing the destination already on screen returns early and keeps what was entered there. If
// its widget was deleted elsewhere, m_screen is null and it is built again.
void Shell::showSelected() {
  const ShellDestination& destination = m_destinations.at(effectiveIndex());
  if (m_screen && m_screenKey == destination.key) return;
  // Must come before m_screenKey changes, because leaveScreen() uses the old key to tell whether
  // the old screen is kept.
  leaveScreen();
  m_screenKey = destination.key;
  m_screenTitle = destination.title;
  // An entry whose widget has been deleted reads as null, so the code goes on to build a new
  // screen, and the insert below replaces the entry.
  if (QWidget* kept = m_kept.value(destination.key)) {
    m_screen = kept;
    m_screen->show();
    focusScreen();
    return;
  }
  QWidget* screen = destination.builder(m_context);
  // A name the screen gave itself stays; otherwise a title of "Devices" gives "screen-Devices".
  screen->setObjectName(screen->objectName().isEmpty() ? QStringLiteral("screen-") + destination.title
                                                       : screen->objectName());
  // m_screen is the wrapper and not the built screen. The wrapper is what gets shown, hidden, kept
  // and returned by currentScreen(); focusScreen() unwraps it.
  m_screen = new Selectable(screen);
  m_screenFrame->layout()->addWidget(m_screen);
  if (destination.keepAlive) m_kept.insert(destination.key, m_screen);
  focusScreen();
}

void Shell::focusScreen() {
  // A screen's own shortcuts (Ctrl+F on Devices) answer while the focus is inside it; a nav row,
  // the menu or nothing would hold it otherwise. A screen that put the focus on one of its fields
  // keeps it there; without a policy of its own the screen takes no Tab stop and no click.
  auto* selectable = qobject_cast<Selectable*>(m_screen.data());
  QWidget* screen = selectable ? selectable->child() : m_screen.data();
  if (!screen) return;
  const QWidget* focused = QApplication::focusWidget();
  if (focused && (focused == screen || screen->isAncestorOf(focused))) return;
  screen->setFocus(Qt::OtherFocusReason);
}

// For a key without a kept entry the lookup gives null, which differs from m_screen, so that
// screen is retired.
void Shell::leaveScreen() {
  if (!m_screen) return;
  // A kept screen goes on beneath (its rows, its watch); any other is closed.
  if (m_kept.value(m_screenKey) == m_screen) {
    m_screen->hide();
  } else {
    retire(m_screen);
  }
  m_screen = nullptr;
}

void Shell::dropHiddenKept() {
  // Kept screens of destinations this role no longer sees are closed.
  for (auto it = m_kept.begin(); it != m_kept.end();) {
    // Removes entries whose widget is gone as well. The screen being shown is spared even if its
    // destination has left the list.
    if (!it.value() || (destinationIndex(m_destinations, it.key()) < 0 && it.value() != m_screen)) {
      retire(it.value());
      // erase() returns the next entry, so the iterator is advanced by hand only when nothing was
      // removed.
      it = m_kept.erase(it);
    } else {
      ++it;
    }
  }
}

ProposalWatcher* Shell::proposalWatcher() const {
  return m_watcher;
}

// Runs on each session change while signed in. An approver who stays one keeps the same watcher
// and so its count; gaining the right creates one, and losing it deletes it.
void Shell::updateWatcher() {
  const bool approver = m_context.session->isSignedIn() && m_context.session->canDecideProposals();
  if (approver && !m_watcher) {
    m_watcher =
        new ProposalWatcher(ProposalWatcher::Options{.session = m_context.session,
                                                     .api = m_context.backend->activation(),
                                                     .notifier = m_notifier,
                                                     .windowActive = [this] { return isActiveWindow(); },
                                                     .interval = m_proposalInterval},
                            this);
    connect(m_watcher, &ProposalWatcher::countChanged, this, &Shell::updateBadges);
    connect(m_watcher, &ProposalWatcher::opened, this, &Shell::openProposals);
  } else if (!approver && m_watcher) {
    // Deleting it clears the QPointer, so the assignment below puts null into the context.
    delete m_watcher;
  }
  m_context.proposalWatcher = m_watcher;
  updateBadges();
}

// Without a watcher the count is 0. If the role has no proposals destination there is no button to
// badge, and the method returns.
void Shell::updateBadges() {
  const int count = m_watcher ? m_watcher->count() : 0;
  const int row = destinationIndex(m_destinations, QLatin1String(kProposalsKey));
  if (row < 0) return;
  const QString name = QStringLiteral("nav-badge-") + m_destinations.at(row).title;
  for (const QPointer<ShellNavButton>& button : std::as_const(m_proposalButtons))
    if (button) button->setBadge(count, name);
}

// Raising does not bring back a minimised window, so it is restored first. The screen then changes
// through the navigation, as with a click.
void Shell::openProposals() {
  QWidget* top = window();
  if (top->isMinimized()) top->showNormal();
  top->raise();
  top->activateWindow();
  m_context.navigation->select(QLatin1String(kProposalsKey));
}
