/*
 * Starts a reconciliation on demand and shows two things below the controls: the run just made and
 * the list of runs. A press goes through run, which waits for the service, stores the answer in
 * m_lastRun, redraws its card and replaces the list's loader, so the list is asked for again after
 * a successful run. A failed run leaves both as they were and is presented as an error. The list
 * loads apart from the run, and m_busy guards only the latter.
 */
#include "ui/screens/owner/reconciliation/reconciliation_tab.h"

#include <QPointer>
#include <QVBoxLayout>

#include "api/assurance_api.h"
#include "api/backend.h"
#include "ui/controls/clear_layout.h"
#include "ui/controls/flow_layout.h"
#include "ui/controls/large_title.h"
#include "ui/controls/page_body.h"
#include "ui/controls/page_scroll.h"
#include "ui/controls/pill_toggle.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/styled_label.h"
#include "ui/screens/common/error_presentation.h"
#include "ui/screens/common/loader.h"
#include "ui/screens/owner/owner_tabs.h"
#include "ui/screens/owner/reconciliation/reconciliation_card.h"

namespace pb = varnet::activation::v1;

namespace {

constexpr int kColumnWidth = 1100;

QWidget* heading(const QString& text) {
  return new StyledLabel(text, StyledLabel::Options{.role = TextRole::Title, .pixelSize = 17});
}

// The heading counts the same answer the loop walks, so an empty one gives Runs (0) and no cards.
// Cards here are never highlighted; that is kept for the card under Just now.
QWidget* runsList(const pb::ListReconciliationsResponse& answer) {
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("reconciliation-runs"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(heading(QStringLiteral("Runs (%1)").arg(answer.runs_size())));
  for (const pb::Reconciliation& run : answer.runs()) column->addWidget(new ReconciliationCard(run, false));
  return list;
}

}  // namespace

QWidget* makeReconciliationTab(const AppContext& context) {
  return new ReconciliationTab(context);
}

ReconciliationTab::ReconciliationTab(const AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName(QStringLiteral("reconciliation-tab"));
  auto* body = new PageBody(kColumnWidth);
  body->addWidget(new LargeTitle(LargeTitle::Options{
      .title = QStringLiteral("Reconciliation triangle"),
      .subtitle =
          QStringLiteral("What the UI claims, what the journal says, what the gateway enforces. Every "
                         "difference is named; a repair is a proposal because it is a write through the "
                         "service's normal path (I14, D12).")}));

  auto* controls = new QWidget;
  auto* row = new FlowLayout(controls, 10, 8);
  m_runButton = new PrimaryButton(PrimaryButton::Options{
      .label = QStringLiteral("Run now"), .onPressed = [this] { run(); }, .icon = IconGlyph::PlayArrow});
  m_runButton->setObjectName(QStringLiteral("reconciliation-run"));
  row->addWidget(m_runButton);
  // The handler sets both the member and the pill, and run reads the member. It captures this, so
  // m_proposeToggle is looked up when tapped, after it has been assigned.
  m_proposeToggle = new PillToggle(PillToggle::Options{.label = QStringLiteral("propose repair"),
                                                       .selected = m_proposeRepair,
                                                       .onChanged = [this](bool selected) {
                                                         m_proposeRepair = selected;
                                                         m_proposeToggle->setSelected(selected);
                                                       }});
  m_proposeToggle->setObjectName(QStringLiteral("reconciliation-propose-repair"));
  row->addWidget(m_proposeToggle);
  body->addWidget(controls);

  // Two empty holders fix the places of the last run and the list in the page, so that either can
  // be replaced without touching the other.
  auto* lastRun = new QWidget;
  m_lastRunSlot = new QVBoxLayout(lastRun);
  m_lastRunSlot->setContentsMargins(0, 12, 0, 0);
  m_lastRunSlot->setSpacing(0);
  body->addWidget(lastRun);
  auto* runs = new QWidget;
  m_runsSlot = new QVBoxLayout(runs);
  m_runsSlot->setContentsMargins(0, 0, 0, 0);
  body->addWidget(runs);
  body->column()->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PageScroll(body, kColumnWidth));
  replaceRunsLoader();
}

void ReconciliationTab::setBusy(bool busy) {
  m_busy = busy;
  m_runButton->setBusy(busy);
}

QCoro::Task<> ReconciliationTab::run() {
  if (m_busy) co_return;
  // The tab can be destroyed during the wait, for instance when the role is lost; after it, no
  // member may be touched until the guard has been checked.
  QPointer guard(this);
  setBusy(true);
  AssuranceApi* api = m_context.backend->assurance();
  const bool proposeRepair = m_proposeRepair;
  std::optional<pb::Reconciliation> answer;
  // Kept for later because co_await is not allowed inside a catch block, and presenting the error
  // needs one.
  std::exception_ptr failure;
  try {
    answer = co_await api->runReconciliation(proposeRepair);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!guard) co_return;
  // Cleared before runFinished, so that a listener may start the next run.
  setBusy(false);
  if (answer) {
    m_lastRun = std::move(answer);
    showLastRun();
    replaceRunsLoader();
  }
  // Sent for success and failure alike, and before the error is presented, so listeners do not
  // wait for that.
  emit runFinished();
  if (failure) co_await presentError(this, m_context, failure);
}

void ReconciliationTab::showLastRun() {
  clearLayout(m_lastRunSlot);
  if (!m_lastRun) return;
  auto* title = heading(QStringLiteral("Just now"));
  title->setObjectName(QStringLiteral("reconciliation-just-now"));
  m_lastRunSlot->addWidget(title);
  auto* card = new ReconciliationCard(*m_lastRun, true);
  card->setObjectName(QStringLiteral("reconciliation-last-run"));
  m_lastRunSlot->addWidget(card);
}

void ReconciliationTab::replaceRunsLoader() {
  // A fresh loader: the earlier list goes at once (with any answer still due to it) and a spinner
  // shows until the new list arrives.
  delete m_runs;
  // Neither function captures anything: what a coroutine lambda captures lives in the lambda
  // object, not in the coroutine, and could be gone when it resumes.
  m_runs = new Loader<pb::ListReconciliationsResponse>(
      m_context.backend,
      [](AssuranceApi& api) -> QCoro::Task<pb::ListReconciliationsResponse> {
        co_return co_await api.listReconciliations();
      },
      [](const pb::ListReconciliationsResponse& answer, std::function<void()>) { return runsList(answer); });
  m_runs->setObjectName(QStringLiteral("reconciliation-runs-loader"));
  m_runsSlot->addWidget(m_runs);
}
