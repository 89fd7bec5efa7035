/*
 * Lays out a run once, in the constructor, and keeps no copy of it: a head line of chips, then the
 * differences and the repair proposal if present. Either of these two is not created at all when
 * the run has none. The verdict comes from verdictOf, a static function that needs no card.
 */
#include "ui/screens/owner/reconciliation/reconciliation_card.h"

#include <QVBoxLayout>

#include "ui/controls/app_card.h"
#include "ui/controls/flow_layout.h"
#include "ui/controls/hairline.h"
#include "ui/controls/mono.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tone_chip.h"
#include "ui/format/format.h"
#include "ui/screens/common/proposal_card.h"
#include "ui/screens/owner/difference_tile.h"

namespace pb = varnet::activation::v1;

namespace {

constexpr qreal kHighlightOpacity = 0.12;

}  // namespace

// Reachability is tested first, so a run with no differences because the gateway was not read is
// still bad. A message with no fields set also ends there, as an unset bool reads false. A
// reachable gateway with 3 differences gives "3 difference(s)".
ReconciliationCard::Verdict ReconciliationCard::verdictOf(const pb::Reconciliation& run) {
  if (!run.gateway_reachable()) return {QStringLiteral("gateway unreachable"), QStringLiteral("bad")};
  if (run.differences_size() == 0) return {QStringLiteral("agree"), QStringLiteral("good")};
  return {QString::number(run.differences_size()) + QStringLiteral(" difference(s)"), QStringLiteral("bad")};
}

ReconciliationCard::ReconciliationCard(const pb::Reconciliation& run, bool highlighted, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("reconciliation-card"));
  // Keeps the flag readable on the widget through property(), as no member holds it.
  setProperty("highlighted", highlighted);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* head = new FlowLayout(nullptr, 8, 6);
  auto* id = new Mono(text(run.id()), 12);
  id->setObjectName(QStringLiteral("reconciliation-id"));
  head->addWidget(id);
  head->addWidget(new StyledLabel(fmtTs(run.at()), StyledLabel::Options{.role = TextRole::Footnote}));
  const Verdict verdict = verdictOf(run);
  auto* verdictChip = new ToneChip(ToneChip::Options{.label = verdict.label, .tone = verdict.tone});
  verdictChip->setObjectName(QStringLiteral("reconciliation-verdict"));
  head->addWidget(verdictChip);
  // The two counts are shown beside the verdict but do not enter it: service 5 and gateway 5 can
  // still stand next to a difference.
  head->addWidget(
      new ToneChip(ToneChip::Options{.label = QStringLiteral("service %1").arg(run.service_devices()),
                                     .tone = QStringLiteral("neutral"),
                                     .icon = IconGlyph::LibraryAdd}));
  head->addWidget(
      new ToneChip(ToneChip::Options{.label = QStringLiteral("gateway %1").arg(run.gateway_devices()),
                                     .tone = QStringLiteral("neutral"),
                                     .icon = IconGlyph::Router}));
  column->addLayout(head);

  if (run.differences_size() > 0) {
    auto* differences = new QWidget;
    differences->setObjectName(QStringLiteral("reconciliation-differences"));
    auto* list = new QVBoxLayout(differences);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (int i = 0; i < run.differences_size(); ++i) {
      // A line goes between tiles only: 3 differences get 2 lines, one gets none.
      if (i > 0) list->addWidget(new Hairline);
      list->addWidget(new DifferenceTile(run.differences(i)));
    }
    column->addWidget(differences);
  }

  if (run.has_repair_proposal())
    column->addWidget(new ProposalCard(ProposalCard::Options{.proposal = run.repair_proposal()}));

  // Stays empty for an ordinary card. The function takes the colours as an argument instead of
  // fixing one here, and changes the alpha of its own copy of the tint.
  ColorFn background;
  if (highlighted) {
    background = [](const AppColors& colors) {
      QColor tint = colors.tint;
      tint.setAlphaF(kHighlightOpacity);
      return tint;
    };
  }
  outer->addWidget(new AppCard(AppCard::Options{.child = content, .background = background}));
}
