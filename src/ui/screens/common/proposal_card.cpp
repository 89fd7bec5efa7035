/*
 * Lays a proposal out as one column inside an AppCard, from its identity through its history to
 * the optional parts. Everything is read in the constructor and the record is not kept, so a
 * proposal whose state changed needs a new card. An empty subject, refusal or control list adds no
 * widget, and so leaves no gap. The decision controls arrive ready made: the card places them and
 * connects nothing.
 */
#include "ui/screens/common/proposal_card.h"

#include <QVBoxLayout>

#include "ui/controls/app_card.h"
#include "ui/controls/flow_layout.h"
#include "ui/controls/mono.h"
#include "ui/controls/notice.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tone_chip.h"
#include "ui/format/format.h"
#include "ui/screens/common/device_presentation.h"

ProposalCard::ProposalCard(const Options& options, QWidget* parent) : QWidget(parent) {
  const varnet::activation::v1::Proposal& proposal = options.proposal;
  setObjectName(QStringLiteral("proposal-card"));

  // Built apart from the card, because AppCard receives its finished child through its options.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* head = new FlowLayout(nullptr, 8, 6);
  auto* action = new ToneChip(ToneChip::Options{
      .label = text(proposal.action()), .tone = QStringLiteral("neutral"), .icon = IconGlyph::Gavel});
  action->setObjectName(QStringLiteral("proposal-action"));
  head->addWidget(action);
  auto* state = makeProposalStateChip(proposal.state());
  state->setObjectName(QStringLiteral("proposal-state"));
  head->addWidget(state);
  auto* id = new Mono(text(proposal.id()), 12);
  id->setObjectName(QStringLiteral("proposal-id"));
  head->addWidget(id);
  column->addLayout(head);

  auto* summary = new StyledLabel(text(proposal.summary()),
                                  StyledLabel::Options{.role = TextRole::Headline, .wrap = true});
  summary->setObjectName(QStringLiteral("proposal-summary"));
  column->addWidget(summary);

  QString history = QStringLiteral("proposed by ") + text(proposal.proposer()) + QStringLiteral(" at ") +
                    fmtTs(proposal.proposed_at()) + QStringLiteral(" · expires ") +
                    fmtTs(proposal.expires_at());
  // An empty decider is taken as no decision yet, and decided_at is then not read. A decided
  // proposal reads like: proposed by op1 at T1 · expires T2 · decided by op2 at T3 · "too broad".
  if (!proposal.decider().empty())
    history += QStringLiteral(" · decided by ") + text(proposal.decider()) + QStringLiteral(" at ") +
               fmtTs(proposal.decided_at());
  // Tested on its own: the quoted reason depends on its own text, not on the decider.
  if (!proposal.decision_reason().empty())
    history += QStringLiteral(" · \"") + text(proposal.decision_reason()) + QLatin1Char('"');
  auto* historyLine =
      new StyledLabel(history, StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
  historyLine->setObjectName(QStringLiteral("proposal-history"));
  column->addWidget(historyLine);

  if (!proposal.subject().empty()) {
    auto* subject = new StyledLabel(QStringLiteral("subject ") + text(proposal.subject()),
                                    StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
    subject->setObjectName(QStringLiteral("proposal-subject"));
    column->addWidget(subject);
  }

  if (!options.refusal.isEmpty()) {
    auto* refusal = new Notice(options.refusal, IconGlyph::NoEntry, QStringLiteral("bad"));
    refusal->setObjectName(QStringLiteral("proposal-refusal"));
    column->addWidget(refusal);
  }

  // The row and its object name exist only when there are controls. Adding a control reparents it
  // into the row's widget, so one list of controls cannot serve two cards.
  if (!options.decisionControls.isEmpty()) {
    auto* controls = new QWidget;
    controls->setObjectName(QStringLiteral("proposal-controls"));
    auto* row = new FlowLayout(controls, 8, 8);
    for (QWidget* control : options.decisionControls) row->addWidget(control);
    column->addWidget(controls);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppCard(AppCard::Options{.child = content}));
}
