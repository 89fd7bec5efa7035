/*
 * Offers the stop actions and lists the proposals they open for a decision. propose and decide run
 * the same course: ask for a reason, mark the tab busy, await the service, clear busy, then reload
 * the list or report the failure. applyControls turns the shared m_busy into buttons with or
 * without an action. showList rebuilds the cards from m_proposals, m_error and m_refusals, and
 * records their buttons in m_decisions for later updates. The service mode decides whether Freeze
 * or Unfreeze is visible, and the session's subject decides the wording of Approve.
 */
#include "ui/screens/owner/actions/actions_tab.h"

#include <QVBoxLayout>

#include "api/assurance_api.h"
#include "api/backend.h"
#include "core/api_exception.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "ui/controls/clear_layout.h"
#include "ui/controls/flow_layout.h"
#include "ui/controls/icon_action.h"
#include "ui/controls/large_title.h"
#include "ui/controls/page_body.h"
#include "ui/controls/page_scroll.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/secondary_button.h"
#include "ui/controls/show_toast.h"
#include "ui/controls/spinner.h"
#include "ui/controls/styled_label.h"
#include "ui/format/format.h"
#include "ui/screens/common/error_pane.h"
#include "ui/screens/common/error_presentation.h"
#include "ui/screens/common/proposal_card.h"
#include "ui/screens/owner/owner_tabs.h"

namespace pb = varnet::activation::v1;

namespace {

constexpr int kColumnWidth = 1100;
// The embedded icon font's wb_sunny and gpp_bad (a seal crossed out).
constexpr auto kSun = static_cast<IconGlyph>(0xe430);
constexpr auto kCrossedSeal = static_cast<IconGlyph>(0xf012);

// decide compares these with an approved proposal's action to know whether the service mode has to
// change.
const QString kFreezeAction = QStringLiteral("service.freeze");
const QString kUnfreezeAction = QStringLiteral("service.unfreeze");

QString subtitleFor(const Session* session) {
  QString subject;
  QString role;
  if (session && session->state()) {
    subject = session->state()->subject;
    role = session->state()->role;
  }
  return QStringLiteral(
             "The stop button, never the keys. Each action is a proposal; the auditor proposes and the "
             "witness "
             "decides, or the reverse. Freeze refuses every write and leaves viewing untouched (D15). "
             "Revoking "
             "the application credentials cuts the operator UI off within one request while gateways keep "
             "enforcing (D14). You are ") +
         subject + QStringLiteral(" (") + role + QStringLiteral(").");
}

// The label only warns about one's own proposal; the button stays usable and the answer is left to
// the service. Without session state the plain label is used.
QString approveLabel(const Session* session, const pb::Proposal& proposal) {
  const bool own = session && session->state() && text(proposal.proposer()) == session->state()->subject;
  return own ? QStringLiteral("Approve (will be refused: you proposed it)")
             : QStringLiteral("Approve as second person");
}

}  // namespace

QWidget* makeActionsTab(const AppContext& context) {
  return new ActionsTab(context);
}

// Rethrows the stored exception to learn its type. Text comes back only for a refused
// self-approval or a denied permission; a null pointer, another code or another kind of exception
// gives an empty string, which tells decide to use presentError instead of the card.
QString ActionsTab::refusalText(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ApiException& refusal) {
    if (refusal.reason() == pb::ERROR_REASON_SELF_APPROVAL ||
        refusal.code() == ApiException::kPermissionDenied)
      return ApiException::codeName(refusal.code()) + QLatin1Char(' ') + refusal.reasonSlug() +
             QStringLiteral(": ") + refusal.message();
  } catch (...) {
  }
  return {};
}

ActionsTab::ActionsTab(const AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
  setObjectName(QStringLiteral("actions-tab"));
  auto* body = new PageBody(kColumnWidth);
  m_refresh = new IconAction(IconAction::Options{
      .icon = IconGlyph::Refresh, .hint = QStringLiteral("Refresh"), .onPressed = [this] { loadList(); }});
  m_refresh->setObjectName(QStringLiteral("owner-refresh"));
  auto* title = new LargeTitle(LargeTitle::Options{.title = QStringLiteral("Owner's actions — two people"),
                                                   .subtitle = subtitleFor(m_context.session),
                                                   .trailing = {m_refresh}});
  // Found by object name, so it can be null; applySession checks for that.
  m_subtitle = title->findChild<StyledLabel*>(QStringLiteral("large-title-subtitle"));
  body->addWidget(title);

  auto* buttons = new QWidget;
  auto* row = new FlowLayout(buttons, 10, 8);
  m_freeze = new PrimaryButton(PrimaryButton::Options{
      .label = QStringLiteral("Freeze"), .icon = IconGlyph::Snowflake, .destructive = true});
  m_freeze->setObjectName(QStringLiteral("owner-freeze"));
  m_unfreeze = new PrimaryButton(PrimaryButton::Options{.label = QStringLiteral("Unfreeze"), .icon = kSun});
  m_unfreeze->setObjectName(QStringLiteral("owner-unfreeze"));
  m_revoke = new PrimaryButton(PrimaryButton::Options{
      .label = QStringLiteral("Revoke application credentials"), .icon = kCrossedSeal, .destructive = true});
  m_revoke->setObjectName(QStringLiteral("owner-revoke"));
  row->addWidget(m_freeze);
  row->addWidget(m_unfreeze);
  row->addWidget(m_revoke);
  body->addWidget(buttons);
  body->column()->addSpacing(14);

  body->addWidget(new StyledLabel(QStringLiteral("Owner proposals"),
                                  StyledLabel::Options{.role = TextRole::Title, .pixelSize = 17}));
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("owner-proposals"));
  m_listSlot = new QVBoxLayout(list);
  m_listSlot->setContentsMargins(0, 8, 0, 0);
  m_listSlot->setSpacing(0);
  body->addWidget(list);
  body->column()->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PageScroll(body, kColumnWidth));

  if (m_context.serviceMode)
    connect(m_context.serviceMode, &ServiceMode::changed, this, [this] { applyMode(); });
  if (m_context.session) connect(m_context.session, &Session::changed, this, [this] { applySession(); });
  applyMode();
  applyControls();
  // Neither proposals nor an error exist yet, so this shows the spinner until loadList has its
  // answer.
  showList();
  loadList();
}

// Without a service mode object the service counts as not frozen, so Freeze is the one shown.
void ActionsTab::applyMode() {
  const bool frozen = m_context.serviceMode && m_context.serviceMode->frozen();
  m_freeze->setVisible(!frozen);
  m_unfreeze->setVisible(frozen);
}

// Only texts change here. A proposal that was another's may be one's own after the subject
// changes, so the labels are worked out again without rebuilding the cards.
void ActionsTab::applySession() {
  if (m_subtitle) m_subtitle->setStyledText(subtitleFor(m_context.session));
  for (const Decision& decision : std::as_const(m_decisions))
    if (decision.approve) decision.approve->setLabel(approveLabel(m_context.session, decision.proposal));
}

void ActionsTab::setBusy(bool busy) {
  m_busy = busy;
  applyControls();
}

void ActionsTab::applyControls() {
  // While one proposal or decision is in flight nothing else can be sent; "Refresh" stays.
  const auto action = [this](std::function<void()> run) { return m_busy ? std::function<void()>() : run; };
  m_freeze->setAction(action([this] { propose(Stop::Freeze); }));
  m_unfreeze->setAction(action([this] { propose(Stop::Unfreeze); }));
  m_revoke->setAction(action([this] { propose(Stop::Revoke); }));
  for (const Decision& decision : std::as_const(m_decisions)) {
    // Captured as a copy, because showList clears m_decisions and the action must not refer into
    // it.
    const Proposal proposal = decision.proposal;
    if (decision.approve) decision.approve->setAction(action([this, proposal] { decide(proposal, true); }));
    if (decision.reject) decision.reject->setAction(action([this, proposal] { decide(proposal, false); }));
  }
}

void ActionsTab::showList() {
  clearLayout(m_listSlot);
  // These entries point to buttons of the cards just cleared and must go with them, or
  // applyControls would go on using the old buttons.
  m_decisions.clear();
  // An unset m_proposals means no list has ever arrived, which differs from an empty list.
  if (!m_proposals) {
    if (m_error) {
      m_listSlot->addWidget(new ErrorPane(m_error, [this] { loadList(); }));
    } else {
      auto* spinner = new Spinner(12);
      spinner->setObjectName(QStringLiteral("owner-proposals-loading"));
      m_listSlot->addWidget(spinner, 0, Qt::AlignCenter);
    }
    return;
  }
  if (m_proposals->isEmpty()) {
    auto* none = new StyledLabel(QStringLiteral("No owner proposal."),
                                 StyledLabel::Options{.role = TextRole::Footnote});
    none->setObjectName(QStringLiteral("owner-proposals-empty"));
    m_listSlot->addWidget(none);
    return;
  }
  for (const Proposal& proposal : std::as_const(*m_proposals)) {
    QList<QWidget*> controls;
    Decision decision{.proposal = proposal, .approve = nullptr, .reject = nullptr};
    // A proposal in another state gets a card without buttons and no entry in m_decisions.
    if (proposal.state() == pb::PROPOSAL_STATE_PROPOSED) {
      decision.approve = new PrimaryButton(PrimaryButton::Options{
          .label = approveLabel(m_context.session, proposal), .icon = IconGlyph::Check});
      decision.approve->setObjectName(QStringLiteral("owner-approve"));
      decision.reject = new SecondaryButton(
          SecondaryButton::Options{.label = QStringLiteral("Reject"), .icon = IconGlyph::Close});
      decision.reject->setObjectName(QStringLiteral("owner-reject"));
      controls = {decision.approve, decision.reject};
    }
    // The refusal is looked up by proposal id, so it outlives a rebuild of the cards; without one
    // the value is empty.
    auto* card = new ProposalCard(ProposalCard::Options{.proposal = proposal,
                                                        .decisionControls = controls,
                                                        .refusal = m_refusals.value(text(proposal.id()))});
    card->setProperty("proposalId", text(proposal.id()));
    m_listSlot->addWidget(card);
    if (decision.approve) m_decisions.append(decision);
  }
  // New buttons have no action until this call, and if a reload ends while something is being sent
  // they stay without one.
  applyControls();
}

// Independent of m_busy, so a refresh can run beside a proposal. The first success sets
// m_proposals for good; a later failure is stored in m_error but leaves the list as it is.
QCoro::Task<> ActionsTab::loadList() {
  QPointer guard(this);
  AssuranceApi* api = m_context.backend->assurance();
  std::optional<QList<Proposal>> answer;
  std::exception_ptr failure;
  try {
    answer = co_await api->listOwnerProposals();
  } catch (...) {
    failure = std::current_exception();
  }
  // The tab may be gone by now; past this point members are used, and listFinished follows success
  // and failure alike.
  if (!guard) co_return;
  if (answer) {
    m_proposals = std::move(answer);
    m_error = nullptr;
    showList();
  } else {
    m_error = failure;
    // With a list on show the failure stays silent.
    if (!m_proposals) showList();
  }
  emit listFinished();
}

QCoro::Task<> ActionsTab::propose(Stop stop) {
  if (m_busy) co_return;
  QPointer guard(this);
  QString title;
  switch (stop) {
    case Stop::Freeze:
      title = QStringLiteral("Propose: freeze the activation service");
      break;
    case Stop::Unfreeze:
      title = QStringLiteral("Propose: leave safe mode");
      break;
    case Stop::Revoke:
      title = QStringLiteral("Propose: revoke application credentials");
      break;
  }
  const QString confirm = QStringLiteral("Propose");
  const std::optional<QString> reason = co_await askReason(this, confirm, title);
  // m_busy is tested a second time because it is set only after the reason is in: another action
  // may have been sent while this one was being asked about.
  if (!guard || !reason || m_busy) co_return;
  setBusy(true);
  AssuranceApi* api = m_context.backend->assurance();
  const QString why = *reason;
  std::optional<Proposal> opened;
  std::exception_ptr failure;
  try {
    switch (stop) {
      case Stop::Freeze:
        opened = co_await api->freeze(why);
        break;
      case Stop::Unfreeze:
        opened = co_await api->unfreeze(why);
        break;
      case Stop::Revoke:
        opened = co_await api->revokeApplicationCredentials(why);
        break;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!guard) co_return;
  setBusy(false);
  if (opened) {
    showToast(this, QStringLiteral("Proposal ") + text(opened->id()) +
                        QStringLiteral(" created; the second person must decide it."));
    // Not awaited, so sendFinished can be emitted before the list shows the new proposal.
    loadList();
  }
  emit sendFinished();
  // Comes last, with busy already cleared, so the buttons work again while the error is being
  // presented.
  if (failure) co_await presentError(this, m_context, failure);
}

// Takes the proposal by value: the copy lives in the coroutine, so a list reloaded during either
// wait cannot pull it away.
QCoro::Task<> ActionsTab::decide(Proposal proposal, bool approve) {
  if (m_busy) co_return;
  QPointer guard(this);
  const QString word = approve ? QStringLiteral("Approve") : QStringLiteral("Reject");
  const QString title = word + QLatin1Char(' ') + text(proposal.action());
  const std::optional<QString> reason = co_await askReason(this, word, title);
  if (!guard || !reason || m_busy) co_return;
  const QString id = text(proposal.id());
  const QString action = text(proposal.action());
  setBusy(true);
  // A new attempt drops the earlier refusal from the card. Busy is already set, so the buttons
  // that showList makes get no action until the answer is in.
  if (m_refusals.remove(id) > 0) showList();
  AssuranceApi* api = m_context.backend->assurance();
  const QString why = *reason;
  std::optional<Proposal> decided;
  std::exception_ptr failure;
  try {
    decided = co_await api->decideOwnerProposal(id, approve, why);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!guard) co_return;
  setBusy(false);
  if (decided) {
    // Only an approved proposal changes the local mode, which applyMode follows through the mode's
    // changed signal. A rejected freeze leaves it as it was.
    if (decided->state() == pb::PROPOSAL_STATE_APPROVED && m_context.serviceMode) {
      if (action == kFreezeAction) m_context.serviceMode->setFrozen(true);
      if (action == kUnfreezeAction) m_context.serviceMode->setFrozen(false);
    }
    loadList();
    emit sendFinished();
    co_return;
  }
  // A refusal with text goes on the proposal's own card and stays there until the next attempt;
  // other failures go to presentError.
  const QString refusal = refusalText(failure);
  if (!refusal.isEmpty()) {
    m_refusals.insert(id, refusal);
    showList();
    emit sendFinished();
    co_return;
  }
  emit sendFinished();
  co_await presentError(this, m_context, failure);
}
