/*
 * Runs the page of one device: it loads the record and its journal, draws them and carries out
 * writes. load replaces the shown data in one step, and the show methods redraw the widgets from
 * the members. Every write goes through run, which marks the page busy, sends the operation with
 * an idempotency key and then reloads, moves to a replacement device or presents the error. The
 * page can close during any wait, so the coroutines check a guard before they touch members, and
 * generation counters keep late answers from overwriting newer data.
 */
#include "ui/screens/device/device_detail_screen.h"

#include <utility>

#include <QShortcut>
#include <QVBoxLayout>

#include "api/activation_api.h"
#include "api/backend.h"
#include "core/api_exception.h"
#include "core/service_mode.h"
#include "ui/controls/clear_layout.h"
#include "ui/controls/hairline.h"
#include "ui/controls/icon_action.h"
#include "ui/controls/notice.h"
#include "ui/controls/page_body.h"
#include "ui/controls/page_scroll.h"
#include "ui/controls/pushed_page.h"
#include "ui/controls/secondary_button.h"
#include "ui/controls/section.h"
#include "ui/controls/show_toast.h"
#include "ui/controls/styled_label.h"
#include "ui/format/format.h"
#include "ui/frame/demo_panel.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/common/error_presentation.h"
#include "ui/screens/common/load_states.h"
#include "ui/screens/common/proposal_card.h"
#include "ui/screens/device/device_record_section.h"
#include "ui/screens/device/journal_tile.h"

namespace pb = varnet::activation::v1;

namespace {

// Used for both the body and the scroll area, so the two agree on the column's width.
constexpr int kColumnWidth = 1100;

}  // namespace

// The content has to exist before showState and load run, because the show methods write into its
// slots and labels. load is only started here; the page shows its loading state until the answers
// arrive.
DeviceDetailScreen::DeviceDetailScreen(const AppContext& context, QString deviceId, QWidget* parent)
    : QWidget(parent), m_context(context), m_deviceId(std::move(deviceId)) {
  setObjectName(QStringLiteral("device-detail-screen"));
  m_reload = new IconAction(IconAction::Options{
      .icon = IconGlyph::Refresh, .hint = QStringLiteral("Reload"), .onPressed = [this] { load(); }});
  m_reload->setObjectName(QStringLiteral("detail-reload"));
  // Until a page takes it into its bar, the screen holds it.
  m_reload->setParent(this);
  m_reload->hide();
  auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
  connect(f5, &QShortcut::activated, this, [this] { load(); });

  m_states =
      new LoadStates(LoadStates::Options{.loadingKey = QStringLiteral("detail-loading")}, buildContent());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_states);

  showState();
  load();
}

DeviceDetailScreen::~DeviceDetailScreen() = default;

void DeviceDetailScreen::open(const AppContext& context, const QString& deviceId,
                              const QString& previousTitle) {
  if (!context.pages) return;
  context.pages->push(makePage(context, deviceId, previousTitle));
}

// Used by open and moveTo alike. The title is read after construction and is the device id until a
// record with a label has loaded; the connection to the page passes on later changes.
PushedPage* DeviceDetailScreen::makePage(const AppContext& context, const QString& deviceId,
                                         const QString& previousTitle) {
  auto* screen = new DeviceDetailScreen(context, deviceId);
  screen->m_previousTitle = previousTitle;
  auto* page =
      new PushedPage(PushedPage::Options{.title = screen->title(),
                                         .previousTitle = previousTitle,
                                         .trailing = screen->m_reload,
                                         .body = screen,
                                         .banner = context.demo ? context.demo->createBanner() : nullptr});
  page->setObjectName(QStringLiteral("detail-page"));
  // The constructor hid this control, so it is shown again once the page has taken it.
  screen->m_reload->show();
  screen->m_page = page;
  connect(screen, &DeviceDetailScreen::titleChanged, page, &PushedPage::setTitle);
  return page;
}

QString DeviceDetailScreen::title() const {
  if (!m_device || m_device->label().empty()) return m_deviceId;
  return text(m_device->label());
}

bool DeviceDetailScreen::isOpen() const {
  // The stack takes a page it drops off its layout at once and deletes it a moment later.
  return !m_page || m_page->parentWidget() != nullptr;
}

// Fetches the record and the first journal page and puts both in place together. Each call takes a
// new generation and only the newest may use its result: if F5 starts load 5 while load 4 still
// waits, load 4 ends without effect, even if it failed. The afterWrite flag only changes how a
// failure is told.
QCoro::Task<> DeviceDetailScreen::load(bool afterWrite) {
  QPointer guard(this);
  const quint64 generation = ++m_loadGeneration;
  ActivationApi* api = m_context.backend->activation();
  // A copy held by the coroutine, which stays valid if the screen is deleted during a wait.
  const QString deviceId = m_deviceId;
  Device device;
  pb::ListJournalResponse journal;
  std::exception_ptr failure;
  try {
    device = co_await api->getDevice(deviceId);
    if (!guard) co_return;
    const QString firstPage;
    journal = co_await api->listJournal(deviceId, firstPage);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!guard || !isOpen() || generation != m_loadGeneration) co_return;

  if (failure) {
    // Without a record the failure fills the page and offers another try. After a write a toast
    // makes clear that the change itself was saved. In the remaining case the old record stays in
    // view and the error is presented over it.
    if (!m_device) {
      m_loadError = failure;
      showState();
    } else if (afterWrite) {
      showToast(
          this,
          QStringLiteral("The change was saved, but the device could not be reloaded. What is shown may be "
                         "out of date. Press Reload."),
          ToastOptions{.error = true});
    } else {
      co_await presentError(this, m_context, failure);
    }
    co_return;
  }

  const QString oldTitle = title();
  m_device = std::move(device);
  m_journal = QList<pb::JournalEntry>(journal.entries().begin(), journal.entries().end());
  m_journalToken = text(journal.next_page_token());
  // Makes a journal page that is still on its way from loadMoreJournal count as outdated, since
  // its rows continue the old list and not this one.
  ++m_journalGeneration;
  m_loadError = nullptr;
  showRecord();
  showActions();
  showJournal(false);
  showState();
  if (title() != oldTitle) emit titleChanged(title());
}

// Fetches the next journal page and appends it. It does nothing while another page is loading or
// when no token is left. A failure leaves rows and token untouched, so the next press asks for the
// same page.
QCoro::Task<> DeviceDetailScreen::loadMoreJournal() {
  if (m_journalLoadingMore || m_journalToken.isEmpty()) co_return;
  QPointer guard(this);
  const quint64 generation = m_journalGeneration;
  m_journalLoadingMore = true;
  showJournal(true);
  ActivationApi* api = m_context.backend->activation();
  const QString deviceId = m_deviceId;
  const QString token = m_journalToken;
  pb::ListJournalResponse page;
  std::exception_ptr failure;
  try {
    page = co_await api->listJournal(deviceId, token);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!guard || !isOpen()) co_return;
  // Cleared before the result is judged, so the button works again after a failure and after an
  // outdated answer.
  m_journalLoadingMore = false;
  if (!failure && generation == m_journalGeneration) {
    m_journal.append(QList<pb::JournalEntry>(page.entries().begin(), page.entries().end()));
    m_journalToken = text(page.next_page_token());
  }
  showJournal(true);
  if (failure) co_await presentError(this, m_context, failure);
}

// Carries one write through to its end; a call during another write returns at once. The
// parameters are taken by value because the callers do not wait, and their own variables are gone
// while the write still runs.
QCoro::Task<> DeviceDetailScreen::run(QString actionKey, Operation operation, QString note) {
  if (!m_device || m_busy) co_return;
  QPointer guard(this);
  // A copy, so the fingerprint and the request describe the same version even if a reload replaces
  // m_device meanwhile.
  const Device device = *m_device;
  const QString fingerprint = writeFingerprint(device, actionKey);
  // Set before the first wait, so no second write can slip in after the check above.
  setBusy(true);
  // The last write's notice and proposal go away now, so they cannot be taken for the result of
  // this one.
  m_notice.reset();
  m_proposal.reset();
  showOutcome();

  const QString key = m_keys.keyFor(fingerprint);
  std::optional<WriteOutcome> outcome;
  std::exception_ptr failure;
  try {
    outcome = co_await operation(device, key);
  } catch (...) {
    failure = std::current_exception();
  }
  // Closing the page dropped the keys with it.
  if (!guard || !isOpen()) co_return;
  // The failure is null after a success, so this one call reports either ending.
  m_keys.settleAfter(fingerprint, failure);

  if (outcome) {
    if (m_context.serviceMode) m_context.serviceMode->setFrozen(false);
    if (outcome->proposal) m_proposal = outcome->proposal;
    if (!note.isEmpty()) m_notice = note;
    showOutcome();
    if (outcome->replacement) {
      if (outcome->keyRotation)
        showToast(this, QStringLiteral("Key rotation proposed: ") + text(outcome->keyRotation->summary()));
      moveTo(text(outcome->replacement->id()));
      co_return;
    }
    co_await load(true);
  } else {
    const bool reload = co_await presentError(this, m_context, failure);
    if (!guard) co_return;
    if (reload && isOpen()) co_await load(false);
  }
  // Reached after success and failure alike. The page stays busy through the reload, so the next
  // write starts from the new version; clearing the flag also lets showActions hand back the
  // focus.
  if (guard && isOpen()) setBusy(false);
}

void DeviceDetailScreen::moveTo(const QString& deviceId) {
  PageStack* pages = m_context.pages;
  if (!pages) return;
  // The previous title is passed on, so the new page names the same way back.
  PushedPage* next = makePage(m_context, deviceId, m_previousTitle);
  // The new page takes this one's place in the stack, under any page opened over it meanwhile, so
  // back leads where this page's back led.
  pages->replace(m_page, next);
}

// Change the flag only through this method, because the controls follow it only when showActions
// runs.
void DeviceDetailScreen::setBusy(bool busy) {
  m_busy = busy;
  showActions();
}

// Record and outcome start as empty slots that showRecord and showOutcome clear and refill; the
// actions and the journal are built once and then updated in place.
QWidget* DeviceDetailScreen::buildContent() {
  auto* body = new PageBody(kColumnWidth);
  auto* record = new QWidget;
  m_recordSlot = new QVBoxLayout(record);
  m_recordSlot->setContentsMargins(0, 0, 0, 0);
  body->addWidget(record);
  auto* outcome = new QWidget;
  m_outcomeSlot = new QVBoxLayout(outcome);
  m_outcomeSlot->setContentsMargins(0, 0, 0, 0);
  m_outcomeSlot->setSpacing(0);
  body->addWidget(outcome);
  body->addWidget(buildActions());
  body->addWidget(buildJournal());
  auto* scroll = new PageScroll(body, kColumnWidth);
  scroll->setObjectName(QStringLiteral("detail-scroll"));
  return scroll;
}

QWidget* DeviceDetailScreen::buildJournal() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  m_journalEmpty = new StyledLabel(QStringLiteral("No journal rows for this device."),
                                   StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
  m_journalEmpty->setObjectName(QStringLiteral("journal-empty"));
  column->addWidget(m_journalEmpty);
  auto* tiles = new QWidget;
  m_tiles = new QVBoxLayout(tiles);
  m_tiles->setContentsMargins(0, 0, 0, 0);
  m_tiles->setSpacing(0);
  column->addWidget(tiles);
  m_journalMore = new SecondaryButton(SecondaryButton::Options{.label = QStringLiteral("Load more")});
  m_journalMore->setObjectName(QStringLiteral("journal-more"));
  column->addWidget(m_journalMore, 0, Qt::AlignLeft);

  auto* section = new Section(QStringLiteral("Journal"), content);
  section->setObjectName(QStringLiteral("detail-journal"));
  // Finds the section's own title label by object name so that showJournal can write the count
  // into it. showJournal uses it without a check, so this name must match the one Section sets.
  m_journalTitle = section->findChild<StyledLabel*>(QStringLiteral("section-title"));
  m_journalSection = section;
  return section;
}

// A record takes precedence over an error: once one has loaded, a failed reload does not remove it
// from view.
void DeviceDetailScreen::showState() {
  if (m_device)
    m_states->showContent();
  else if (m_loadError)
    m_states->showFailed(m_loadError, [this] { load(); });
  else
    m_states->showLoading();
}

void DeviceDetailScreen::showRecord() {
  clearLayout(m_recordSlot);
  if (m_device) m_recordSlot->addWidget(new DeviceRecordSection(*m_device));
}

// run calls this twice for a successful write: first with both values cleared, then with the
// result.
void DeviceDetailScreen::showOutcome() {
  clearLayout(m_outcomeSlot);
  if (m_notice) {
    auto* notice = new Notice(*m_notice, IconGlyph::CheckCircle, QStringLiteral("good"));
    notice->setObjectName(QStringLiteral("detail-notice"));
    m_outcomeSlot->addWidget(notice);
  }
  if (m_proposal) {
    auto* card = new ProposalCard(ProposalCard::Options{.proposal = *m_proposal});
    card->setObjectName(QStringLiteral("detail-proposal"));
    m_outcomeSlot->addWidget(card);
  }
}

// With append set, the existing tiles stay and only missing ones are added; otherwise all are
// rebuilt. While a token remains, 25 rows are titled "Journal (first 25)", and without one
// "Journal (25)".
void DeviceDetailScreen::showJournal(bool append) {
  const auto count = static_cast<int>(m_journal.size());
  const QString number = QString::number(count);
  m_journalTitle->setStyledText(m_journalToken.isEmpty()
                                    ? QStringLiteral("Journal (") + number + QLatin1Char(')')
                                    : QStringLiteral("Journal (first ") + number + QLatin1Char(')'));
  m_journalEmpty->setVisible(m_journal.isEmpty());
  if (!append) clearLayout(m_tiles);
  // Tiles and hairlines alternate: tile, line, tile, ...
  for (int index = (m_tiles->count() + 1) / 2; index < count; ++index) {
    // Three tiles and two lines are 5 items, and (5 + 1) / 2 starts the loop at index 3, the first
    // entry without a tile. That holds only while a line precedes every tile but the first.
    if (index > 0) m_tiles->addWidget(new Hairline);
    auto* tile = new JournalTile(m_journal.at(index));
    const qint64 seq = tile->seq();
    // Open rows are remembered by seq, not by position, so they open again when a reload rebuilds
    // the tiles. This happens before the connection below, so restoring a row does not call its
    // handler.
    if (m_expandedSeqs.contains(seq)) tile->setExpanded(true);
    connect(tile, &JournalTile::expandedChanged, this, [this, seq](bool expanded) {
      if (expanded)
        m_expandedSeqs.insert(seq);
      else
        m_expandedSeqs.remove(seq);
    });
    m_tiles->addWidget(tile);
  }
  m_journalMore->setVisible(!m_journalToken.isEmpty());
  // During a load the button has no action, in line with the check at the start of
  // loadMoreJournal.
  m_journalMore->setAction(m_journalLoadingMore ? std::function<void()>() : [this] { loadMoreJournal(); });
}
