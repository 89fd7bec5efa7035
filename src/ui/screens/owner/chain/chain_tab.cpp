/*
 * Lets an owner run a journal chain verification, shows the answer and exports it as a PDF. The
 * button, Return in either field and the retry of the error pane all reach the run() coroutine,
 * which reads the fields, awaits the service and then refills either the verdict slot or the error
 * slot. Overlapping runs share three counters: one for the runs still out, one for the number last
 * handed out and one for the newest run whose answer was applied. The export works from the stored
 * result, never from the fields.
 */
#include "ui/screens/owner/chain/chain_tab.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "api/assurance_api.h"
#include "api/backend.h"
#include "core/session.h"
#include "ui/controls/app_text_field.h"
#include "ui/controls/flow_layout.h"
#include "ui/controls/kv.h"
#include "ui/controls/large_title.h"
#include "ui/controls/page_body.h"
#include "ui/controls/page_scroll.h"
#include "ui/controls/plain_text.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/secondary_button.h"
#include "ui/controls/section.h"
#include "ui/controls/tone_chip.h"
#include "ui/format/format.h"
#include "ui/screens/common/error_pane.h"
#include "ui/screens/owner/chain/chain_document.h"
#include "ui/screens/owner/exported_by.h"
#include "ui/screens/owner/owner_tabs.h"
#include "ui/screens/owner/pdf_export.h"

namespace pb = varnet::activation::v1;

namespace {

constexpr int kColumnWidth = 820;
constexpr int kStackBelow = 640;

// Swaps the one widget a slot holds; a null next leaves the slot empty. The old widget is hidden
// at once because deleteLater only takes effect back in the event loop. It must not be deleted
// directly: the retry callback of the error pane leads here through verify(), so the pane being
// replaced may still be running its own code. current is a reference, so the caller's member
// follows the swap.
void replace(QVBoxLayout* slot, QWidget*& current, QWidget* next) {
  if (current) {
    slot->removeWidget(current);
    current->hide();
    current->deleteLater();
  }
  current = next;
  if (next) slot->addWidget(next);
}

}  // namespace

QWidget* makeChainTab(const AppContext& context) {
  return new ChainTab(context);
}

// The empty check comes first because a verification without a hash has nothing to match, so a
// false expected_hash_matches() then means no mismatch.
bool ChainTab::hashMismatch(const Shown& shown) {
  return !shown.expectedHash.isEmpty() && !shown.verdict.expected_hash_matches();
}

// " 42 " gives 42, while "", "12a" and a number too large for 64 bits give 0. A negative number
// parses and is returned as typed.
qint64 ChainTab::parseFromSeq(const QString& typed) {
  bool ok = false;
  const qint64 value = typed.trimmed().toLongLong(&ok);
  return ok ? value : 0;
}

ChainTab::ChainTab(const AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_export(new PdfExport(this)) {
  setObjectName(QStringLiteral("chain-tab"));
  auto* body = new PageBody(kColumnWidth);
  body->addWidget(new LargeTitle(LargeTitle::Options{
      .title = QStringLiteral("Chain verification"),
      .subtitle =
          QStringLiteral("Recomputes every row's hash from a sequence number to the head. Enter the hash you "
                         "hold on paper for that sequence (yesterday's digest) and the verdict says whether "
                         "the chain still passes through it (I13, D13, D23).")}));

  auto* inputs = new QBoxLayout(QBoxLayout::LeftToRight);
  // Kept in a member so that resizeEvent can turn the row into a column.
  m_inputs = inputs;
  inputs->setSpacing(10);
  m_from = new AppTextField(AppTextField::Options{.key = QStringLiteral("chain-from"),
                                                  .label = QStringLiteral("From seq"),
                                                  .text = QStringLiteral("0"),
                                                  .inputHints = Qt::ImhFormattedNumbersOnly,
                                                  .onSubmit = [this] { verify(); }});
  m_from->setMaximumWidth(240);
  inputs->addWidget(m_from);
  m_expected =
      new AppTextField(AppTextField::Options{.key = QStringLiteral("chain-expected"),
                                             .label = QStringLiteral("Expected hash at that seq (optional, "
                                                                     "prefix accepted)"),
                                             .monospace = true,
                                             .onSubmit = [this] { verify(); }});
  inputs->addWidget(m_expected, 1);
  m_verify = new PrimaryButton(PrimaryButton::Options{
      .label = QStringLiteral("Verify"), .onPressed = [this] { verify(); }, .icon = IconGlyph::Verified});
  m_verify->setObjectName(QStringLiteral("chain-verify"));
  inputs->addWidget(m_verify, 0, Qt::AlignBottom);
  body->column()->addLayout(inputs);

  auto* exportRow = new QHBoxLayout;
  exportRow->addStretch(1);
  m_exportButton = new SecondaryButton(SecondaryButton::Options{.label = QStringLiteral("Export PDF"),
                                                                .onPressed = [this] { exportPdf(); },
                                                                .icon = IconGlyph::FileDownload});
  m_exportButton->setObjectName(QStringLiteral("chain-export"));
  // Stays disabled until showVerdict() has a result to export.
  m_exportButton->setEnabled(false);
  exportRow->addWidget(m_exportButton);
  body->column()->addSpacing(8);
  body->column()->addLayout(exportRow);
  body->column()->addSpacing(8);

  // Both slots start empty and are filled later through replace(). The error slot is added first,
  // which is what puts a failure above the verdict that stays.
  m_errorSlot = new QVBoxLayout;
  body->column()->addLayout(m_errorSlot);
  m_verdictSlot = new QVBoxLayout;
  body->column()->addLayout(m_verdictSlot);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PageScroll(body, kColumnWidth));
}

void ChainTab::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The hash field's label alone is wider than a phone-sized window leaves beside the others.
  m_inputs->setDirection(width() < kStackBelow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void ChainTab::verify() {
  run();
}

// Runs up to the co_await inside the call to verify(), so the busy state, the cleared error and
// the reading of the fields all happen before control returns to the caller. The task is not kept
// by verify(); the coroutine carries on by itself and has to check that the tab still exists.
QCoro::Task<> ChainTab::run() {
  // Each run takes its own number, starting at 1, while m_applied starts at 0, so the first answer
  // to arrive is applied.
  const quint64 asked = ++m_asked;
  ++m_running;
  m_verify->setBusy(true);
  m_error = nullptr;
  showError();
  // Both inputs are copied before the wait, so the stored result carries what was sent even when
  // the fields are edited meanwhile.
  const qint64 fromSeq = parseFromSeq(m_from->text());
  const QString expectedHash = m_expected->text().trimmed();

  QPointer<ChainTab> guard(this);
  std::optional<pb::ChainVerdict> answer;
  std::exception_ptr failure;
  // The failure is only recorded here; success and failure then go through the same guard, counter
  // and ordering checks below.
  try {
    AssuranceApi* api = m_context.backend->assurance();
    pb::ChainVerdict verdict = co_await api->verifyJournalChain(expectedHash, fromSeq);
    answer = std::move(verdict);
  } catch (...) {
    failure = std::current_exception();
  }
  // The tab may have been destroyed during the wait. No member may be touched before this check.
  if (!guard) co_return;

  --m_running;
  // With two runs out, the first to end leaves the count at 1 and the button stays busy until the
  // second ends.
  m_verify->setBusy(m_running > 0);
  // If runs 1 and 2 overlap and 2 answers first, m_applied becomes 2 and the answer to 1 is
  // dropped, since 1 is not greater than 2. If 1 answers first it is shown, then replaced by 2. A
  // failure counts as an answer too.
  if (asked > m_applied) {
    m_applied = asked;
    if (answer) {
      m_shown = Shown{.verdict = *answer, .fromSeq = fromSeq, .expectedHash = expectedHash};
      showVerdict();
    } else {
      m_error = failure;
      showError();
    }
  }
  // Emitted last, so a listener sees the updated counters and result.
  emit verified();
}

// With no error held, pane stays null and replace() just clears the slot; run() relies on that to
// remove the old failure when it starts.
void ChainTab::showError() {
  QWidget* pane = nullptr;
  if (m_error) {
    QPointer<ChainTab> self(this);
    pane = new ErrorPane(m_error, [self] {
      if (self) self->verify();
    });
  }
  replace(m_errorSlot, m_errorPane, pane);
}

// Rebuilds the whole section from m_shown rather than updating lines in place, because the set of
// lines and chips depends on the verdict.
void ChainTab::showVerdict() {
  m_exportButton->setEnabled(m_shown.has_value());
  if (!m_shown) return;
  const pb::ChainVerdict& verdict = m_shown->verdict;
  auto* lines = new QWidget;
  auto* column = new QVBoxLayout(lines);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const auto add = [column](const char* key, const QString& name, const QString& value, bool mono = false) {
    auto* line = new KV(name, value, mono);
    line->setObjectName(QLatin1String(key));
    column->addWidget(line);
  };
  add("chain-detail", QStringLiteral("detail"), text(verdict.detail()));
  add("chain-head-seq", QStringLiteral("head seq"), QString::number(verdict.head().seq()));
  add("chain-head-hash", QStringLiteral("head hash"), text(verdict.head().hash()), true);
  add("chain-head-at", QStringLiteral("head at"), fmtTs(verdict.head().at()));
  if (!verdict.ok())
    add("chain-first-broken", QStringLiteral("first broken"), QString::number(verdict.first_broken_seq()));
  // Said of the hash that was sent with this verification: the field may have been edited since, and
  // a comparison never made must not read as a mismatch.
  if (!m_shown->expectedHash.isEmpty())
    add("chain-expected-line", QStringLiteral("expected hash"),
        verdict.expected_hash_matches()
            ? QStringLiteral("MATCHES the chain")
            : QStringLiteral("DOES NOT MATCH — the row at that seq is not the one you hold"));
  add("chain-request", QStringLiteral("request id"), text(verdict.meta().request_id()), true);
  showAsPlainText(lines);

  auto* chip = verdict.ok() ? new ToneChip(ToneChip::Options{.label = QStringLiteral("CHAIN OK"),
                                                             .tone = QStringLiteral("good"),
                                                             .icon = IconGlyph::Verified})
                            : new ToneChip(ToneChip::Options{.label = QStringLiteral("CHAIN BROKEN"),
                                                             .tone = QStringLiteral("bad"),
                                                             .icon = IconGlyph::Report});
  chip->setObjectName(QStringLiteral("chain-verdict-chip"));
  auto* chips = new QWidget;
  auto* flow = new FlowLayout(chips);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->addWidget(chip);
  // A chain that holds but does not pass through the row the owner holds means history was
  // rewritten: the header must not read as a pass at a glance.
  if (hashMismatch(*m_shown)) {
    auto* mismatch = new ToneChip(ToneChip::Options{
        .label = QStringLiteral("HASH MISMATCH"), .tone = QStringLiteral("bad"), .icon = IconGlyph::Report});
    mismatch->setObjectName(QStringLiteral("chain-mismatch-chip"));
    flow->addWidget(mismatch);
  }
  auto* section = new Section(QStringLiteral("Verdict"), lines, chips);
  section->setObjectName(QStringLiteral("chain-verdict"));
  replace(m_verdictSlot, m_verdictView, section);
}

// Prints the stored result with the time of the export, not of the verification. The file is named
// after the head reached: head seq 1204 gives chain-1204.pdf.
void ChainTab::exportPdf() {
  if (!m_shown) return;
  const QString html = chainDocumentHtml(m_shown->verdict, m_shown->fromSeq, m_shown->expectedHash,
                                         ExportedBy::of(*m_context.session), QDateTime::currentDateTime());
  m_export->start(html, QStringLiteral("chain-%1.pdf").arg(m_shown->verdict.head().seq()));
}
