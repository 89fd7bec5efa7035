/*
 * Timer ticks, session changes and outside calls meet in pollNow, which starts poll or, while one
 * runs, notes that another must follow. poll awaits the list and hands it to apply only if the
 * session generation is still the one it started with. apply updates the count, remembers the ids
 * and decides whether the notifier is called.
 */
#include "ui/frame/proposal_watcher.h"

#include <optional>
#include <utility>

#include <QPointer>

#include "api/activation_api.h"
#include "core/session.h"
#include "ui/frame/desktop_notifier.h"

namespace pb = varnet::activation::v1;

// m_generation is read through m_options because options has been moved from by then; this needs
// m_options to stay declared before it.
ProposalWatcher::ProposalWatcher(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_generation(m_options.session->generation()) {
  m_timer.setInterval(m_options.interval);
  connect(&m_timer, &QTimer::timeout, this, &ProposalWatcher::pollNow);
  connect(m_options.session, &Session::changed, this, &ProposalWatcher::onSessionChanged);
  if (m_options.session->isSignedIn()) {
    m_timer.start();
    pollNow();
  }
}

ProposalWatcher::~ProposalWatcher() = default;

bool ProposalWatcher::isDecidable(const Proposal& proposal, const QString& subject) {
  return proposal.state() == pb::PROPOSAL_STATE_PROPOSED &&
         QString::fromStdString(proposal.proposer()) != subject;
}

void ProposalWatcher::pollNow() {
  if (!m_options.session->isSignedIn()) return;
  if (m_polling) {
    // A flag and not a counter: five calls during one request lead to a single further request.
    m_again = true;
    return;
  }
  poll();
}

QCoro::Task<> ProposalWatcher::poll() {
  // The watcher may be destroyed during the await, so no member may be touched after it until
  // guard has been checked.
  QPointer guard(this);
  m_polling = true;
  const int generation = m_generation;
  ActivationApi* api = m_options.api;
  const QList<pb::ProposalState> waiting{pb::PROPOSAL_STATE_PROPOSED};
  std::optional<pb::ListProposalsResponse> answer;
  try {
    answer = co_await api->listProposals(waiting);
  } catch (...) {
    // Silent: the badge keeps the last count and the next interval asks again.
  }
  if (!guard) co_return;
  m_polling = false;
  if (answer && generation == m_generation && m_options.session->isSignedIn())
    apply(QList<Proposal>(answer->proposals().begin(), answer->proposals().end()));
  // m_polling is already false, so a slot that calls pollNow starts a request at once.
  emit polled();
  if (std::exchange(m_again, false)) pollNow();
}

void ProposalWatcher::onSessionChanged() {
  const Session* session = m_options.session;
  // A token refresh keeps the generation: nothing to forget.
  if (session->generation() == m_generation) return;
  m_generation = session->generation();
  m_seen.clear();
  m_baselineTaken = false;
  // m_polling stays as it is, since a request of the earlier session may still run. The pollNow
  // below then sets m_again, and the new session is asked when that request returns.
  m_again = false;
  setCount(0);
  if (session->isSignedIn()) {
    m_timer.start();
    pollNow();
  } else {
    m_timer.stop();
  }
}

void ProposalWatcher::apply(const QList<Proposal>& proposals) {
  const Session* session = m_options.session;
  // state() is dereferenced, so apply must run only while signed in, which poll checks just
  // before.
  const QString subject = session->state()->subject;
  QList<Proposal> fresh;
  int decidable = 0;
  if (session->canDecideProposals()) {
    for (const Proposal& proposal : proposals) {
      if (!isDecidable(proposal, subject)) continue;
      ++decidable;
      const QString id = QString::fromStdString(proposal.id());
      if (m_seen.contains(id)) continue;
      // Ids are stored before the early returns below, which keeps unannounced proposals from
      // being announced later. If the first answer holds A and B and the next A, B and C, only C
      // is announced.
      m_seen.insert(id);
      fresh.append(proposal);
    }
  }
  setCount(decidable);
  if (!std::exchange(m_baselineTaken, true)) return;
  if (fresh.isEmpty() || !m_options.notifier) return;
  if (m_options.windowActive && m_options.windowActive()) return;

  QString title;
  QString message;
  if (fresh.size() == 1) {
    title = QStringLiteral("New proposal to decide");
    message = QString::fromStdString(fresh.first().proposer()) + QStringLiteral(" proposes: ") +
              QString::fromStdString(fresh.first().summary());
  } else {
    title = QStringLiteral("New proposals to decide");
    message = QString::number(fresh.size()) + QStringLiteral(" new proposals are waiting for your decision.");
  }
  QPointer guard(this);
  // The click may come after the watcher is gone.
  m_options.notifier->notify(title, message, [guard] {
    if (guard) emit guard->opened();
  });
}

void ProposalWatcher::setCount(int count) {
  if (count == m_count) return;
  m_count = count;
  emit countChanged(count);
}
