/*
 * Shows proposals as cards and runs the operator's decisions on them, from a button or a key.
 * load() stores the service's answer, rebuildCards() makes new cards from it, and showState()
 * chooses between loading, failure and list. decide() asks for a reason, holds m_deciding while
 * the call runs, then reloads, puts the refusal on the card or presents the error. After a rebuild
 * m_controls has one entry per proposal in the same order, so one index serves both lists. The
 * coroutines test a QPointer to the screen after each wait, because it may have been destroyed
 * meanwhile.
 */
#include "ui/screens/proposals/proposals_screen.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "api/activation_api.h"
#include "api/backend.h"
#include "core/api_exception.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "ui/controls/accessible_kit.h"
#include "ui/controls/card_focus_mark.h"
#include "ui/controls/clear_layout.h"
#include "ui/controls/icon_action.h"
#include "ui/controls/large_title.h"
#include "ui/controls/page_body.h"
#include "ui/controls/pill_toggle.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/refreshable_scroll.h"
#include "ui/controls/secondary_button.h"
#include "ui/controls/show_toast.h"
#include "ui/controls/styled_label.h"
#include "ui/format/format.h"
#include "ui/frame/proposal_watcher.h"
#include "ui/screens/common/error_presentation.h"
#include "ui/screens/common/load_states.h"
#include "ui/screens/common/proposal_card.h"

namespace pb = varnet::activation::v1;

namespace {

constexpr int kColumnWidth = 1100;
// The list's keys, shown under the title and read as the list's description.
const QString kKeysLine = QStringLiteral("Keys: Up and Down choose a proposal; A approves it, R rejects it.");

}  // namespace

// Builds the widgets once; later changes only refill the card column and the role line. The list,
// its layout and the mark must exist before load() starts, since its answer goes straight into
// them.
ProposalsScreen::ProposalsScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_watcher(context.proposalWatcher) {
  setObjectName(QStringLiteral("proposals-screen"));

  m_toggle = new PillToggle(PillToggle::Options{.label = QStringLiteral("Show decided"),
                                                .selected = false,
                                                .onChanged = [this](bool on) { setShowDecided(on); }});
  m_toggle->setObjectName(QStringLiteral("proposals-show-decided"));
  m_refresh = new IconAction(IconAction::Options{
      .icon = IconGlyph::Refresh, .hint = QStringLiteral("Refresh"), .onPressed = [this] { load(); }});
  m_refresh->setObjectName(QStringLiteral("proposals-refresh"));

  auto* body = new PageBody(kColumnWidth);
  auto* title = new LargeTitle(LargeTitle::Options{
      .title = QStringLiteral("Proposals"), .subtitle = roleLine(), .trailing = {m_toggle, m_refresh}});
  // The label is found by the object name it has inside the title and renamed afterwards, so the
  // lookup has to come first.
  m_role = title->findChild<StyledLabel*>(QStringLiteral("large-title-subtitle"));
  m_role->setObjectName(QStringLiteral("proposals-role"));
  body->addWidget(title);
  auto* keys = new StyledLabel(kKeysLine, StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
  keys->setObjectName(QStringLiteral("proposals-keys"));
  body->addWidget(keys);

  m_list = new QWidget;
  m_list->setObjectName(QStringLiteral("proposals-list"));
  // The list itself takes the focus, not the cards, so the keyboard keeps its place when the cards
  // are replaced. Its keys arrive through eventFilter(), as it is a plain QWidget.
  m_list->setFocusPolicy(Qt::StrongFocus);
  setAccessibleRole(m_list, QAccessible::List);
  m_list->setAccessibleName(QStringLiteral("Proposals"));
  m_list->setAccessibleDescription(kKeysLine);
  m_list->installEventFilter(this);
  m_cards = new QVBoxLayout(m_list);
  m_cards->setContentsMargins(0, 0, 0, 0);
  m_cards->setSpacing(0);
  m_mark = new CardFocusMark(m_list);
  body->addWidget(m_list);

  // The refresh ends when load() does. A failed service call is caught inside load(), so done is
  // called after a failure too.
  m_scroll = new RefreshableScroll(
      body, [this](RefreshableScroll::Finished done) { QCoro::connect(load(), this, std::move(done)); });
  m_scroll->setObjectName(QStringLiteral("proposals-scroll"));

  m_states = new LoadStates(LoadStates::Options{.loadingKey = QStringLiteral("proposals-loading")}, m_scroll);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_states);

  // A refreshed token may carry another role; the line follows it.
  connect(m_context.session, &Session::changed, this, [this] {
    // While signed out the last line stays as it was.
    if (m_context.session->isSignedIn()) m_role->setStyledText(roleLine());
  });

  // Neither a list nor an error exists yet, so this shows the loading state until the first
  // answer.
  showState();
  load();
}

ProposalsScreen::~ProposalsScreen() = default;

// Only words the line: the buttons are offered whatever the role, and the service decides. Without
// a session state the role is left blank.
QString ProposalsScreen::roleLine() const {
  const auto& state = m_context.session->state();
  const QString role = state ? state->role : QString();
  if (m_context.session->canDecideProposals())
    return QStringLiteral("You hold the ") + role +
           QStringLiteral(" role: you may approve or reject proposals made by someone else.");
  return QStringLiteral("Your role (") + role +
         QStringLiteral(") can propose but not decide. Decisions here will be refused by the server.");
}

QString ProposalsScreen::currentId() const {
  return m_currentIndex >= 0 ? m_currentId : QString();
}

// Loads may overlap. If loads 1 and 2 run and 2 answers first, m_loadShown becomes 2 and the
// answer of 1 is dropped because 1 < 2; if 1 answers first it is shown, then replaced by 2.
QCoro::Task<> ProposalsScreen::load() {
  QPointer guard(this);
  const quint64 number = ++m_loadsStarted;
  QList<pb::ProposalState> states;
  // With decided proposals included the filter stays empty, which asks for every state.
  if (!m_showDecided) states.append(pb::PROPOSAL_STATE_PROPOSED);
  ActivationApi* api = m_context.backend->activation();
  std::optional<pb::ListProposalsResponse> answer;
  std::exception_ptr failure;
  try {
    answer = co_await api->listProposals(states);
  } catch (...) {
    // Kept instead of handled here, so that a late failure passes the same guard and number check
    // as a late answer.
    failure = std::current_exception();
  }
  // A later load already answered: this one would bring back a list of another filter or moment.
  if (!guard || number < m_loadShown) co_return;
  if (answer) {
    // Only an answer moves this number. A failed load leaves it alone, so an earlier load still
    // under way can show its list.
    m_loadShown = number;
    m_proposals = QList<Proposal>(answer->proposals().begin(), answer->proposals().end());
    m_loadError = nullptr;
    rebuildCards();
  } else {
    m_loadError = failure;
  }
  showState();
}

// The list of the previous filter stays on screen until the new answer arrives.
void ProposalsScreen::setShowDecided(bool on) {
  m_showDecided = on;
  m_toggle->setSelected(on);
  load();
}

// A list once loaded wins over a load error, so a failed reload leaves the cards in place; the
// failure page appears only while there has been no answer at all.
void ProposalsScreen::showState() {
  if (m_proposals) {
    // Read before showContent(), which would make the test below false every time.
    const bool first = !m_states->showsContent();
    m_states->showContent();
    if (first && !m_focusedOnce && isVisible()) {
      m_focusedOnce = true;
      m_list->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  if (m_loadError) {
    m_states->showFailed(m_loadError, [this] { load(); });
    return;
  }
  m_states->showLoading();
}

// Gives the list its first focus when the answer came while the screen was hidden. m_focusedOnce
// is shared with showState(), so later shows leave the focus where it is.
void ProposalsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_proposals && !m_focusedOnce) {
    m_focusedOnce = true;
    m_list->setFocus(Qt::OtherFocusReason);
  }
}

int ProposalsScreen::indexOf(const QString& id) const {
  if (!m_proposals) return -1;
  for (int i = 0; i < m_proposals->size(); ++i)
    if (text(m_proposals->at(i).id()) == id) return i;
  return -1;
}

// Replaces all cards. Focus and scroll place are read before the old cards go and restored once
// the new ones exist.
void ProposalsScreen::rebuildCards() {
  const bool hadFocus = m_list->hasFocus() || m_list->isAncestorOf(QApplication::focusWidget());
  // The card being decided stays where the operator was looking, or the card after it takes its
  // place when it left the list.
  const Place place = placeOf(m_deciding);
  // The mark must let go of its card before that card is retired.
  m_mark->setTarget(nullptr);
  // takeAt() hands over the layout item but not its widget, so the two are disposed of separately.
  while (QLayoutItem* item = m_cards->takeAt(0)) {
    if (QWidget* widget = item->widget()) retire(widget);
    delete item;
  }
  m_controls.clear();

  const QList<Proposal> proposals = m_proposals.value_or(QList<Proposal>());
  if (proposals.isEmpty()) {
    auto* empty = new StyledLabel(QStringLiteral("Nothing is waiting for a decision."),
                                  StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
    empty->setObjectName(QStringLiteral("proposals-empty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(0, 40, 0, 40);
    m_cards->addWidget(empty);
  }
  for (const Proposal& proposal : proposals) {
    const QString id = text(proposal.id());
    CardControls controls{.id = id, .card = nullptr, .approve = nullptr, .reject = nullptr};
    QList<QWidget*> buttons;
    // Only a waiting proposal gets buttons; for the others both pointers stay null, which
    // updateControls() checks.
    if (proposal.state() == pb::PROPOSAL_STATE_PROPOSED) {
      controls.approve = new PrimaryButton(
          PrimaryButton::Options{.label = QStringLiteral("Approve"), .icon = IconGlyph::Check});
      controls.approve->setObjectName(QStringLiteral("proposal-approve-") + id);
      controls.reject = new SecondaryButton(
          SecondaryButton::Options{.label = QStringLiteral("Reject"), .icon = IconGlyph::Close});
      controls.reject->setObjectName(QStringLiteral("proposal-reject-") + id);
      buttons = {controls.approve.data(), controls.reject.data()};
    }
    // The refusal is looked up by id, which is how it survives a rebuild; without one the text is
    // empty.
    controls.card = new ProposalCard(ProposalCard::Options{
        .proposal = proposal, .decisionControls = buttons, .refusal = m_refusals.value(id)});
    controls.card->setObjectName(QStringLiteral("proposal-") + id);
    m_cards->addWidget(controls.card);
    m_controls.append(controls);
  }

  // The keyboard's card keeps its proposal or, when that left the list, the place it had.
  if (m_currentIndex >= 0) {
    // With the third of three cards current (index 2) and its proposal gone, two remain and min(2,
    // 1) moves to index 1. An empty list gives -1, which means no current card and clears the id.
    const int kept = indexOf(m_currentId);
    const int index = kept >= 0 ? kept : std::min(m_currentIndex, int(proposals.size()) - 1);
    m_currentIndex = index;
    m_currentId = index >= 0 ? text(proposals.at(index).id()) : QString();
  }
  // The new buttons have no action until this call.
  updateControls();
  // If the focus was on a button of an old card, it went with that card; the list takes it back.
  if (hadFocus && !m_list->isAncestorOf(QApplication::focusWidget())) m_list->setFocus(Qt::OtherFocusReason);
  keepPlace(place);
  placeMark();
}

// The top is measured in the viewport, as the operator sees it. An empty id, a hidden list or an
// unknown card gives index -1, which makes keepPlace() do nothing; so a reload with no decision
// running does not scroll here.
ProposalsScreen::Place ProposalsScreen::placeOf(const QString& id) const {
  if (id.isEmpty() || !m_list->isVisible()) return {};
  for (int i = 0; i < m_controls.size(); ++i) {
    const ProposalCard* card = m_controls.at(i).card;
    if (m_controls.at(i).id == id && card)
      return {.id = id, .index = i, .top = card->mapTo(m_scroll->viewport(), QPoint(0, 0)).y()};
  }
  return {};
}

void ProposalsScreen::keepPlace(const Place& place) {
  if (place.index < 0 || m_controls.isEmpty()) return;
  // The old position is the fallback: from index 3 with three cards left, min(3, 2) picks the
  // last. The loop then prefers the card with the same id, wherever it now stands.
  int index = std::min(place.index, int(m_controls.size()) - 1);
  for (int i = 0; i < m_controls.size(); ++i)
    if (m_controls.at(i).id == place.id) index = i;
  QWidget* card = m_controls.at(index).card;
  if (!card) return;
  // The new cards are shown and measured before the view moves (a layout would show them only
  // later), so the scroll range already holds them.
  for (const CardControls& controls : std::as_const(m_controls))
    if (controls.card) controls.card->show();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QScrollBar* bar = m_scroll->verticalScrollBar();
  // A card 500 pixels down the page that stood 120 below the viewport's top needs a scroll value
  // of 380. The bar clamps values outside its range.
  bar->setValue(card->mapTo(m_scroll->widget(), QPoint(0, 0)).y() - place.top);
  // A refusal grows the card below; it is brought up as far as it must to show whole.
  if (QWidget* refusal = card->findChild<QWidget*>(QStringLiteral("proposal-refusal")))
    m_scroll->ensureWidgetVisible(refusal, 0, 16);
}

// An empty action makes the buttons inert while a decision runs. Each action captures the id and
// not an index, because a reload can reorder the list before the press.
void ProposalsScreen::updateControls() {
  const bool idle = m_deciding.isEmpty();
  for (const CardControls& controls : std::as_const(m_controls)) {
    const QString id = controls.id;
    if (controls.approve)
      controls.approve->setAction(idle ? std::function<void()>([this, id] { decideById(id, true); })
                                       : std::function<void()>());
    if (controls.reject)
      controls.reject->setAction(idle ? std::function<void()>([this, id] { decideById(id, false); })
                                      : std::function<void()>());
  }
}

// Ignores an id that has left the list and a press during another decision.
void ProposalsScreen::decideById(const QString& id, bool approve) {
  const int index = indexOf(id);
  if (index < 0 || !m_deciding.isEmpty()) return;
  decide(m_proposals->at(index), approve);
}

// Takes the proposal by value, since a reload during the waits can replace the list it came from.
// m_deciding is set only after the reason is given, so it is tested both before and after the
// dialog.
QCoro::Task<> ProposalsScreen::decide(Proposal proposal, bool approve) {
  if (!m_deciding.isEmpty()) co_return;
  QPointer guard(this);
  // A decision asked for from the list or a card's button gives the list its focus back when the
  // dialog closes, on the decided card: the button is inert while the decision runs, and the card
  // may leave the list, the next one taking its place.
  const bool fromList = m_list->hasFocus() || m_list->isAncestorOf(QApplication::focusWidget());
  const QString id = text(proposal.id());
  const QString confirm = approve ? QStringLiteral("Approve") : QStringLiteral("Reject");
  const QString title = confirm + QStringLiteral(": ") + text(proposal.action());
  const std::optional<QString> reason = co_await askReason(this, confirm, title);
  if (!guard) co_return;
  if (fromList) {
    // The card is where the operator looked to decide it: marked, not scrolled to.
    if (const int index = indexOf(id); index >= 0) {
      m_currentIndex = index;
      m_currentId = id;
    }
    m_list->setFocus(Qt::OtherFocusReason);
    placeMark();
  }
  // No reason means the dialog was given up and nothing is sent. Another decision may also have
  // started while it was open.
  if (!reason || !m_deciding.isEmpty()) co_return;

  // Set before the rebuild below, which uses it to hold the card's place and to keep the new
  // buttons inert.
  m_deciding = id;
  // An old refusal is part of its card, so removing one needs a rebuild; otherwise changing the
  // buttons is enough.
  if (m_refusals.remove(id) > 0)
    rebuildCards();
  else
    updateControls();

  ActivationApi* api = m_context.backend->activation();
  const QString reasonText = *reason;
  bool decided = false;
  std::optional<ApiException> refusal;
  std::exception_ptr failure;
  try {
    (void)co_await api->decideProposal(id, approve, reasonText);
    decided = true;
  } catch (const ApiException& error) {
    // Copied out because the handling below waits, and C++ does not allow co_await inside a catch
    // handler.
    refusal = error;
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!guard) co_return;
  // Whatever the answer, the count of what waits may have changed.
  if (m_watcher) m_watcher->pollNow();

  // m_deciding stays set through the reload, so the rebuild can put the next card where the
  // decided one stood.
  if (decided) {
    if (m_context.serviceMode) m_context.serviceMode->setFrozen(false);
    showToast(this, (approve ? QStringLiteral("Approved ") : QStringLiteral("Rejected ")) + id);
    co_await load();
  } else if (refusal && (refusal->reason() == pb::ERROR_REASON_SELF_APPROVAL ||
                         refusal->code() == ApiException::kPermissionDenied)) {
    // Stored before the rebuild so that the new card carries it. Failures other than a
    // self-approval or a denied permission go to presentError() instead.
    m_refusals.insert(id, ApiException::codeName(refusal->code()) + QLatin1Char(' ') + refusal->reasonSlug() +
                              QStringLiteral(": ") + refusal->message());
    rebuildCards();
  } else {
    co_await presentError(this, m_context, failure);
  }
  if (!guard) co_return;
  // Cleared last on each outcome; from here the buttons act again.
  m_deciding.clear();
  updateControls();
}

// Handled keys stop here. Focus changes only move the mark and go on to the list.
bool ProposalsScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_list) {
    switch (event->type()) {
      case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (handleKey(key->key(), key->modifiers())) return true;
        break;
      }
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        placeMark();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Returns true when the key is used up. A and R are used up even when they can do nothing: no
// current card, a decision running, or a proposal already decided.
bool ProposalsScreen::handleKey(int key, Qt::KeyboardModifiers modifiers) {
  if (!m_proposals || m_proposals->isEmpty()) return false;
  // Shift and the keypad flag are let through; with Ctrl, Alt or Meta held the key is left to
  // others, so Ctrl+A approves nothing.
  if (modifiers & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return false;
  const int last = int(m_proposals->size()) - 1;
  switch (key) {
    case Qt::Key_Down:
      // With no current card the first press of Down or Up picks the first card; after that the
      // ends stop the movement without wrapping.
      setCurrent(m_currentIndex < 0 ? 0 : std::min(m_currentIndex + 1, last));
      return true;
    case Qt::Key_Up:
      setCurrent(m_currentIndex < 0 ? 0 : std::max(m_currentIndex - 1, 0));
      return true;
    case Qt::Key_Home:
      setCurrent(0);
      return true;
    case Qt::Key_End:
      setCurrent(last);
      return true;
    case Qt::Key_A:
    case Qt::Key_R: {
      if (m_currentIndex < 0 || !m_deciding.isEmpty()) return true;
      const Proposal& current = m_proposals->at(m_currentIndex);
      if (current.state() == pb::PROPOSAL_STATE_PROPOSED) decideById(m_currentId, key == Qt::Key_A);
      return true;
    }
    default:
      return false;
  }
}

// The index must lie within m_proposals; handleKey() passes only 0 to the last one.
void ProposalsScreen::setCurrent(int index) {
  m_currentIndex = index;
  m_currentId = text(m_proposals->at(index).id());
  placeMark();
  if (index < m_controls.size() && m_controls.at(index).card)
    m_scroll->ensureWidgetVisible(m_controls.at(index).card, 0, 16);
}

// Marks the current card only while the list itself has the focus; when one of its buttons has it,
// the target is null.
void ProposalsScreen::placeMark() {
  QWidget* card = nullptr;
  if (m_list->hasFocus() && m_currentIndex >= 0 && m_currentIndex < m_controls.size())
    card = m_controls.at(m_currentIndex).card;
  m_mark->setTarget(card);
}
