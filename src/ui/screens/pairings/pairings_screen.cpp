/*
 * Shows the pending pairings and keeps them current with two timers: one redraws the countdowns
 * from the answer at hand, the other asks the backend again without a loading state. Each load
 * stores its answer or its failure, then showAnswer updates the page and showState picks between
 * loading, failure and content. An answer once received stays on show when a later load fails,
 * with an error line above it. Tiles are matched to pairings by code and reused, so a reload does
 * not disturb the tile being used, and when a focused tile expires or leaves, focus moves to a
 * neighbour.
 */
#include "ui/screens/pairings/pairings_screen.h"

#include <utility>

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "api/activation_api.h"
#include "api/backend.h"
#include "core/api_exception.h"
#include "core/session.h"
#include "ui/controls/app_card.h"
#include "ui/controls/clear_layout.h"
#include "ui/controls/icon_action.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/large_title.h"
#include "ui/controls/mono.h"
#include "ui/controls/page_body.h"
#include "ui/controls/pressable.h"
#include "ui/controls/refreshable_scroll.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tile_group.h"
#include "ui/format/format.h"
#include "ui/screens/activate/activate_screen.h"
#include "ui/screens/common/error_pane.h"
#include "ui/screens/common/load_states.h"
#include "ui/screens/pairings/pairing_tile.h"

namespace pb = varnet::activation::v1;

namespace {

// A pairing counts as completed as soon as it names a device. This one test splits the answer
// between showTiles and showCompleted, so a pairing appears in exactly one of the two lists.
bool isPending(const pb::PendingPairing& pairing) {
  return pairing.completed_device_id().empty();
}

QWidget* staleCard() {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  const ColorFn foreground = [](const AppColors& c) { return c.tone(QStringLiteral("warn")).foreground; };
  row->addWidget(new IconView(IconGlyph::WifiOff, 22, foreground), 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(3);
  text->addWidget(
      new StyledLabel(QStringLiteral("Gateway unreachable — this list is STALE"),
                      StyledLabel::Options{.role = TextRole::Headline, .color = foreground, .wrap = true}));
  text->addWidget(new StyledLabel(
      QStringLiteral(
          "Codes shown are the last ones known. Viewing is unaffected: the gateway enforces from its "
          "own store."),
      StyledLabel::Options{.role = TextRole::Footnote, .color = foreground, .wrap = true}));
  row->addLayout(text, 1);
  auto* card = new AppCard(AppCard::Options{
      .child = content,
      .background = [](const AppColors& c) { return c.tone(QStringLiteral("warn")).background; },
      .padding = QMargins(14, 12, 14, 12)});
  card->setObjectName(QStringLiteral("pairings-stale"));
  return card;
}

// A completed pairing: inert, its text in the secondary colour. It is not faded with an opacity,
// which took its text below a readable contrast.
QWidget* completedTile(const pb::PendingPairing& pairing) {
  auto* tile = new QWidget;
  const QString code = QString::fromStdString(pairing.code());
  tile->setObjectName(QStringLiteral("completed-") + code);
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(14);
  row->addWidget(new IconView(IconGlyph::CheckCircle, 22, [](const AppColors& c) { return c.tint; }), 0,
                 Qt::AlignVCenter);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  auto* codeLabel = new Mono(code, 18);
  codeLabel->setColor([](const AppColors& c) { return c.secondary; });
  column->addWidget(codeLabel);
  column->addWidget(new StyledLabel(QStringLiteral("paired as device ") +
                                        QString::fromStdString(pairing.completed_device_id()) +
                                        QStringLiteral(" · started ") + fmtTime(pairing.started()),
                                    StyledLabel::Options{.role = TextRole::Footnote, .wrap = true}));
  row->addLayout(column, 1);
  return tile;
}

}  // namespace

PairingsScreen::PairingsScreen(const AppContext& context, QWidget* parent)
    : PairingsScreen(context, Options{}, parent) {}

PairingsScreen::PairingsScreen(const AppContext& context, Options options, QWidget* parent)
    : QWidget(parent), m_context(context), m_options(std::move(options)) {
  setObjectName(QStringLiteral("pairings-screen"));
  // The clock passes through setClock so that an empty one is replaced by the system clock. This
  // must come before the first load, because redraw calls the clock without testing it.
  setClock(std::move(m_options.clock));

  m_states =
      new LoadStates(LoadStates::Options{.loadingKey = QStringLiteral("pairings-loading")}, buildPage());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_states);

  m_tick.setObjectName(QStringLiteral("pairings-tick"));
  m_tick.setInterval(m_options.tickInterval);
  connect(&m_tick, &QTimer::timeout, this, &PairingsScreen::redraw);
  m_refresh.setObjectName(QStringLiteral("pairings-reload"));
  m_refresh.setInterval(m_options.refreshInterval);
  connect(&m_refresh, &QTimer::timeout, this, [this] { load(true); });
  // The session may be null. Once it reports being signed out, neither the countdowns nor the
  // silent reloads go on.
  if (m_context.session) {
    connect(m_context.session, &Session::changed, this, [this] {
      if (!m_context.session->isSignedIn()) stopTimers();
    });
  }

  showState();
  load();
  m_tick.start();
  m_refresh.start();
}

PairingsScreen::~PairingsScreen() = default;

void PairingsScreen::stopTimers() {
  m_tick.stop();
  m_refresh.stop();
}

// Null for a code that has no pending tile, and also when the tile was destroyed elsewhere, since
// the map holds guarded pointers.
PairingTile* PairingsScreen::tile(const QString& code) const {
  const auto it = m_tiles.find(code);
  return it == m_tiles.end() ? nullptr : it->second.data();
}

// A silent load leaves the loading flag alone at the start, so a timed reload after a failed first
// load keeps the failure pane up until its answer arrives. Failures are caught and stored, so they
// reach the page through m_loadError and not the caller.
QCoro::Task<> PairingsScreen::load(bool silent) {
  // The screen can be destroyed while the request is under way. After the await no member may be
  // touched until this guard has been tested.
  QPointer guard(this);
  if (!silent) {
    m_loading = true;
    showState();
  }
  ActivationApi* api = m_context.backend->activation();
  std::optional<ListPendingPairingsResponse> answer;
  std::exception_ptr failure;
  try {
    answer = co_await api->listPendingPairings();
  } catch (...) {
    failure = std::current_exception();
  }
  // Loads are not serialised: whichever answer arrives last is the one shown.
  if (!guard) co_return;
  if (answer) {
    m_answer = std::move(answer);
    m_loadError = nullptr;
    showAnswer();
  } else {
    // The previous answer is deliberately left in place: showAnswer then puts the failure line
    // above the old list, and showState still chooses the content.
    m_loadError = failure;
    showAnswer();
  }
  m_loading = false;
  showState();
}

void PairingsScreen::redraw() {
  if (!m_answer) return;
  const QDateTime now = m_options.clock();
  PairingTile* focused = focusedTile();
  // Noted before the tiles are redrawn, because an expiring tile gives up its focus during its own
  // redraw and could not be found by focus afterwards.
  const bool focusedWasOpen = focused && !focused->isExpired();
  for (const auto& [code, tile] : m_tiles)
    if (tile) tile->redraw(now);
  // Runs after the whole loop, so a neighbour that expired at the same tick has already stopped
  // taking focus and is passed over.
  if (focusedWasOpen && focused->isExpired()) passFocusOn(shownTiles(), focused);
}

// Focus sits on a widget inside the tile, not on the tile itself, hence the ancestor test.
PairingTile* PairingsScreen::focusedTile() const {
  const QWidget* focus = QApplication::focusWidget();
  if (!focus) return nullptr;
  for (const auto& [code, tile] : m_tiles)
    if (tile && tile->isAncestorOf(focus)) return tile;
  return nullptr;
}

// Read from the layout because m_tiles is sorted by code, while focus has to move in the order
// seen on screen.
QList<QPointer<PairingTile>> PairingsScreen::shownTiles() const {
  QList<QPointer<PairingTile>> order;
  for (int i = 0; i < m_tileColumn->count(); ++i)
    if (auto* tile = qobject_cast<PairingTile*>(m_tileColumn->itemAt(i)->widget())) order.append(tile);
  return order;
}

// Searches downwards from the leaving tile, then upwards, then falls back to the refresh button.
// With A, B, C on show and B leaving, C is tried first, then A. The list is the order before the
// change, so the leaving tile still has a position in it.
void PairingsScreen::passFocusOn(const QList<QPointer<PairingTile>>& before, const PairingTile* leaving) {
  // Rules out tiles that were destroyed, hidden on removal or expired. isVisibleTo asks about
  // visibility within this screen, so it does not depend on the screen itself being shown.
  const auto takes = [this](const PairingTile* tile) {
    return tile && tile->isVisibleTo(this) && tile->pressable()->focusPolicy() != Qt::NoFocus;
  };
  const int from = int(before.indexOf(leaving));
  for (int i = from + 1; i < before.size(); ++i) {
    if (takes(before.at(i))) {
      before.at(i)->pressable()->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  for (int i = from - 1; i >= 0; --i) {
    if (takes(before.at(i))) {
      before.at(i)->pressable()->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  if (m_refreshAction) m_refreshAction->setFocus(Qt::OtherFocusReason);
}

void PairingsScreen::setClock(Clock clock) {
  m_options.clock = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

void PairingsScreen::openCode(const QString& code) {
  ActivateScreen::open(m_context, code);
}

QWidget* PairingsScreen::buildPage() {
  auto* body = new PageBody(kColumnWidth);
  auto* refresh = new IconAction(IconAction::Options{
      .icon = IconGlyph::Refresh, .hint = QStringLiteral("Refresh"), .onPressed = [this] { load(); }});
  refresh->setObjectName(QStringLiteral("pairings-refresh"));
  m_refreshAction = refresh;
  body->addWidget(new LargeTitle(LargeTitle::Options{
      .title = QStringLiteral("Pending pairings"),
      .subtitle = QStringLiteral(
          "Codes shown on televisions waiting to be paired. Each lasts 10 minutes and allows 5 attempts."),
      .trailing = {refresh}}));
  m_staleCard = staleCard();
  m_staleCard->hide();
  body->addWidget(m_staleCard);
  m_failureLine = new StyledLabel(QString(), StyledLabel::Options{.role = TextRole::Error, .wrap = true});
  m_failureLine->setObjectName(QStringLiteral("pairings-load-error"));
  m_failureLine->setContentsMargins(0, 0, 0, 10);
  m_failureLine->hide();
  body->addWidget(m_failureLine);
  m_empty = new StyledLabel(QStringLiteral("No television is waiting to pair."),
                            StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
  m_empty->setObjectName(QStringLiteral("pairings-empty"));
  m_empty->setAlignment(Qt::AlignCenter);
  m_empty->setContentsMargins(0, 24, 0, 24);
  m_empty->hide();
  body->addWidget(m_empty);
  auto* tiles = new QWidget;
  m_tileColumn = new QVBoxLayout(tiles);
  m_tileColumn->setContentsMargins(0, 0, 0, 0);
  m_tileColumn->setSpacing(0);
  body->addWidget(tiles);
  auto* completed = new QWidget;
  m_completedSlot = new QVBoxLayout(completed);
  m_completedSlot->setContentsMargins(0, 8, 0, 0);
  body->addWidget(completed);
  body->column()->addStretch(1);

  // The scroll's done callback is called when the load ends, whether it succeeded or failed, as
  // load stores failures instead of throwing them. Tying it to this screen drops the call if the
  // screen is gone.
  auto* scroll = new RefreshableScroll(
      body, [this](RefreshableScroll::Finished done) { QCoro::connect(load(), this, std::move(done)); });
  scroll->setObjectName(QStringLiteral("pairings-scroll"));
  return scroll;
}

void PairingsScreen::showState() {
  // The loading and failure states are only for a page without an answer. Loading is tested first,
  // so a retry replaces the old failure pane while it runs.
  if (m_loading && !m_answer)
    m_states->showLoading();
  else if (!m_answer && m_loadError)
    m_states->showFailed(m_loadError, [this] { load(); });
  else
    m_states->showContent();
}

// Without an answer only the failure line is settled, by hiding it; the failure is then shown by
// showState instead. The final redraw is needed because new tiles have no countdown yet and reused
// ones may have new times.
void PairingsScreen::showAnswer() {
  if (m_loadError && m_answer) {
    m_failureLine->setStyledText(QStringLiteral("last refresh failed: ") + ErrorPane::textFor(m_loadError));
    m_failureLine->show();
  } else {
    m_failureLine->hide();
  }
  if (!m_answer) return;
  m_staleCard->setVisible(!m_answer->gateway_reachable());
  showTiles();
  showCompleted();
  redraw();
}

void PairingsScreen::showTiles() {
  const bool stale = !m_answer->gateway_reachable();
  // The order and the focused tile are taken before anything is removed, since hiding a tile makes
  // it lose its focus and removal takes it out of the column.
  const QList<QPointer<PairingTile>> before = shownTiles();
  PairingTile* focused = focusedTile();
  QList<PairingTile*> order;
  std::map<QString, QPointer<PairingTile>> kept;
  for (const pb::PendingPairing& pairing : m_answer->pairings()) {
    if (!isPending(pairing)) continue;
    const QString code = QString::fromStdString(pairing.code());
    // If a code occurs twice among the pending pairings, the first one wins. A second tile would
    // clash with it in the map and in its object name.
    if (kept.contains(code)) continue;
    PairingTile* tile = this->tile(code);
    if (tile) {
      tile->setPairing(pairing);
    } else {
      tile = new PairingTile(pairing, [this](const QString& chosen) { openCode(chosen); });
    }
    tile->setStale(stale);
    kept.emplace(code, tile);
    order.append(tile);
  }
  for (auto& [code, tile] : m_tiles) {
    // Tiles whose code is no longer pending leave the column at once but are deleted later, from
    // the event loop. That keeps the focused pointer valid for the check at the end of this
    // method.
    if (tile && !kept.contains(code)) {
      m_tileColumn->removeWidget(tile);
      tile->hide();
      tile->deleteLater();
    }
  }
  m_tiles = std::move(kept);
  // Moved only when the order changed, so that an unchanged answer touches no layout.
  for (int i = 0; i < order.size(); ++i) {
    // Going from A, C, B to A, B, C, the tile B is found at 2 instead of 1 and is moved there; C
    // then already stands at 2 and is not touched. Positions before i are settled, so one pass is
    // enough.
    if (m_tileColumn->indexOf(order.at(i)) != i) {
      m_tileColumn->removeWidget(order.at(i));
      m_tileColumn->insertWidget(i, order.at(i));
    }
  }
  m_empty->setVisible(order.isEmpty());
  if (focused && !m_tiles.contains(focused->code())) passFocusOn(before, focused);
}

void PairingsScreen::showCompleted() {
  pb::ListPendingPairingsResponse completed;
  for (const pb::PendingPairing& pairing : m_answer->pairings())
    if (!isPending(pairing)) *completed.add_pairings() = pairing;
  std::string shown = completed.SerializeAsString();
  // The group is rebuilt only when its content changed, compared by serialised bytes. The second
  // test makes sure that the slot really holds a group when there are completed pairings, and none
  // when there are not.
  if (shown == m_completedShown && (m_completedSlot->count() > 0) == !completed.pairings().empty()) return;
  m_completedShown = std::move(shown);
  clearLayout(m_completedSlot);
  if (completed.pairings().empty()) return;
  auto* group = new TileGroup(TileGroup::Options{.header = QStringLiteral("Completed recently")});
  group->setObjectName(QStringLiteral("pairings-completed"));
  for (const pb::PendingPairing& pairing : completed.pairings()) group->addTile(completedTile(pairing));
  m_completedSlot->addWidget(group);
}
