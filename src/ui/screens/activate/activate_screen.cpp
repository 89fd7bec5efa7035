/*
 * Loads the package list, builds the form from it, sends the activation and shows the device or
 * proposal that comes back. The screen has two independent halves: showState() picks loading,
 * failure or form from m_packages and m_packagesError, while showResults() redraws the area below
 * from m_device and m_proposal. submit() clears those two, awaits the service, stores the answer
 * and hands a device to watchPush(), whose timer ticks start poll() coroutines that replace
 * m_device. Code that resumes after a service call first checks that the screen still exists, and
 * a poll also checks m_pollGeneration before it touches shared state.
 */
#include "ui/screens/activate/activate_screen.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "api/activation_api.h"
#include "api/backend.h"
#include "core/api_exception.h"
#include "core/service_mode.h"
#include "ui/controls/clear_layout.h"
#include "ui/controls/large_title.h"
#include "ui/controls/page_body.h"
#include "ui/controls/page_scroll.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/pushed_page.h"
#include "ui/controls/section.h"
#include "ui/controls/text_action.h"
#include "ui/frame/demo_panel.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/activate/activate_form.h"
#include "ui/screens/common/device_summary.h"
#include "ui/screens/common/error_presentation.h"
#include "ui/screens/common/load_states.h"
#include "ui/screens/common/proposal_card.h"
#include "ui/screens/device/device_detail_screen.h"

namespace pb = varnet::activation::v1;

ActivateScreen::ActivateScreen(const AppContext& context, QWidget* parent)
    : ActivateScreen(context, Options{}, parent) {}

ActivateScreen::ActivateScreen(const AppContext& context, Options options, QWidget* parent)
    : QWidget(parent), m_context(context), m_options(std::move(options)) {
  setObjectName(QStringLiteral("activate-screen"));
  // m_options must already be set here, since isPushedPage() reads its code. The title also serves
  // as the back title of the device page that openDevice() opens.
  m_title = isPushedPage() ? QStringLiteral("Activate ") + m_options.code : QStringLiteral("Activate");

  auto* body = new PageBody(kColumnWidth);
  if (!isPushedPage())
    body->addWidget(new LargeTitle(LargeTitle::Options{.title = QStringLiteral("Activate a device")}));

  auto* formState = new QWidget;
  m_formSlot = new QVBoxLayout(formState);
  m_formSlot->setContentsMargins(0, 0, 0, 0);
  m_states = new LoadStates(
      LoadStates::Options{.loadingKey = QStringLiteral("activate-loading"), .loadingMargin = 40}, formState);
  body->addWidget(m_states);

  auto* results = new QWidget;
  results->setObjectName(QStringLiteral("activate-results"));
  m_results = new QVBoxLayout(results);
  m_results->setContentsMargins(0, 14, 0, 0);
  m_results->setSpacing(0);
  body->addWidget(results);
  body->column()->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new PageScroll(body, kColumnWidth);
  scroll->setObjectName(QStringLiteral("activate-scroll"));
  layout->addWidget(scroll);
  m_scroll = scroll;

  m_poll.setObjectName(QStringLiteral("activate-push-poll"));
  m_poll.setInterval(m_options.pollInterval);
  connect(&m_poll, &QTimer::timeout, this, &ActivateScreen::pollTick);

  // Neither packages nor an error exist yet, so this shows the loading state before the request
  // starts. The task returned by loadPackages() is dropped on purpose: a QCoro task starts at once
  // and runs on without being awaited.
  showState();
  loadPackages();
}

ActivateScreen::~ActivateScreen() = default;

void ActivateScreen::open(const AppContext& context, const QString& code, const QString& previousTitle) {
  // Checked before anything is allocated: without a page stack the call does nothing.
  if (!context.pages) return;
  auto* screen = new ActivateScreen(context, Options{.code = code});
  auto* page =
      new PushedPage(PushedPage::Options{.title = screen->m_title,
                                         .previousTitle = previousTitle,
                                         .body = screen,
                                         .banner = context.demo ? context.demo->createBanner() : nullptr});
  page->setObjectName(QStringLiteral("activate-page"));
  context.pages->push(page);
}

ActivateForm* ActivateScreen::form() const {
  return m_form;
}

// Add-ons are sorted in a copy and the texts are trimmed, so add-ons b, a with the label "TV "
// give the same string as a, b with "TV". The key field of args is left out, because submit() uses
// this string to look that key up.
QString ActivateScreen::fingerprint(const ActivateDeviceArgs& args) {
  // A JSON array, not a joined text: no character a label or reference may hold can make two
  // different activations read the same.
  QStringList addons = args.addons;
  std::sort(addons.begin(), addons.end());
  const QJsonArray fields{args.pairingCode.trimmed(), args.basePackage, QJsonArray::fromStringList(addons),
                          args.label.trimmed(), args.accountRef.trimmed()};
  return QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact));
}

QCoro::Task<> ActivateScreen::loadPackages() {
  QPointer guard(this);
  ActivationApi* api = m_context.backend->activation();
  std::optional<QList<Package>> packages;
  std::exception_ptr failure;
  try {
    packages = co_await api->listPackages();
  } catch (...) {
    // Kept for use after the handler, where the screen's existence is checked first.
    failure = std::current_exception();
  }
  if (!guard) co_return;
  if (packages) {
    m_packages = std::move(packages);
    m_packagesError = nullptr;
  } else {
    // Packages from an earlier load are kept, but showState() looks at the error first, so the
    // failure is what shows.
    m_packagesError = failure;
  }
  showState();
}

QCoro::Task<> ActivateScreen::submit() {
  // Covers the time before the packages are loaded and a second press while a request is running.
  if (!m_form || m_submitting) co_return;
  QPointer guard(this);
  // Has to pass before the arguments are built, as base() is dereferenced there without a test of
  // its own.
  if (!m_form->check()) co_return;

  ActivateDeviceArgs args{.pairingCode = m_form->code(),
                          .basePackage = *m_form->base(),
                          .addons = m_form->addons(),
                          .label = m_form->label(),
                          .accountRef = m_form->reference(),
                          .idempotencyKey = {}};
  const QString identity = fingerprint(args);
  args.idempotencyKey = m_keys.keyFor(identity);
  m_submitting = true;
  m_device.reset();
  m_proposal.reset();
  // Ends the previous activation's poll before the await, so that a late answer cannot put the old
  // device back into the results just cleared.
  endPoll();
  m_form->setSubmitting(true);
  showResults();

  ActivationApi* api = m_context.backend->activation();
  std::optional<pb::ActivateDeviceResponse> answer;
  std::exception_ptr failure;
  try {
    answer = co_await api->activateDevice(args);
  } catch (...) {
    // C++ does not allow co_await inside a handler, so the exception is carried out to
    // presentError() at the end.
    failure = std::current_exception();
  }
  // The keys went with the screen.
  if (!guard) co_return;
  // Runs on success too, with a null failure, and uses the identity taken before the await, so
  // edits made to the form meanwhile do not matter.
  m_keys.settleAfter(identity, failure);
  m_submitting = false;
  if (m_form) m_form->setSubmitting(false);

  if (answer) {
    if (m_context.serviceMode) m_context.serviceMode->setFrozen(false);
    if (answer->has_device()) m_device = answer->device();
    if (answer->has_proposal()) m_proposal = answer->proposal();
    showResults();
    revealResults();
    // Started after the first result is drawn. The first read comes one interval later, whatever
    // push state the answer already holds.
    if (answer->has_device()) watchPush(QString::fromStdString(answer->device().id()));
    co_return;
  }
  co_await presentError(this, m_context, failure);
}

void ActivateScreen::watchPush(const QString& deviceId) {
  endPoll();
  m_pollDeviceId = deviceId;
  m_pollCount = 0;
  m_shownTick = 0;
  m_poll.start();
}

// Stopping the timer only prevents new ticks. Raising the generation is what makes answers still
// under way count as stale.
void ActivateScreen::endPoll() {
  m_poll.stop();
  ++m_pollGeneration;
}

void ActivateScreen::pollTick() {
  const int tick = ++m_pollCount;
  // The cap counts ticks, not answers: slow answers never bring a call past the last one.
  if (tick >= kPollLimit) m_poll.stop();
  // The generation and tick travel with the call, so its answer can be matched against the state
  // at the time it arrives. With the default interval of 2000 ms, tick 15 is the last and falls
  // about 30 seconds after the start; its answer still counts, because the generation has not
  // changed.
  poll(m_pollGeneration, tick, m_pollDeviceId);
}

// The id is taken by value: the coroutine outlives the call, and watchPush() may overwrite
// m_pollDeviceId while it is suspended.
QCoro::Task<> ActivateScreen::poll(quint64 generation, int tick, QString deviceId) {
  QPointer guard(this);
  ActivationApi* api = m_context.backend->activation();
  std::optional<Device> device;
  try {
    device = co_await api->getDevice(deviceId);
  } catch (...) {
  }
  // An answer of a poll that a new submit (or a settled push) ended is not about what is shown.
  if (!guard || generation != m_pollGeneration) co_return;
  // One failed read ends the following for good; the device shown last stays on screen.
  if (!device) {
    endPoll();
    co_return;
  }
  // The timer does not wait for answers, so calls can overlap. If tick 5 is answered before tick
  // 4, m_shownTick is 5 and the answer of 4 is dropped.
  if (tick < m_shownTick) co_return;
  m_shownTick = tick;
  m_device = std::move(device);
  showResults();
  if (m_device->push().state() != pb::PUSH_STATE_PENDING) endPoll();
}

void ActivateScreen::openDevice() {
  if (!m_device) return;
  DeviceDetailScreen::open(m_context, QString::fromStdString(m_device->id()), m_title);
}

// An error takes precedence over loading, and loading over the form. Called after each load
// attempt, and the retry action starts a new one.
void ActivateScreen::showState() {
  if (m_packagesError) {
    m_states->showFailed(m_packagesError, [this] { loadPackages(); });
    return;
  }
  if (!m_packages) {
    m_states->showLoading();
    return;
  }
  // The form is built once, so a later load keeps what the operator typed, along with the package
  // list the form was built from.
  if (!m_form) {
    m_form = new ActivateForm(ActivateForm::Options{
        .packages = *m_packages, .code = m_options.code, .focusCode = !isPushedPage(), .onSubmit = [this] {
          submit();
        }});
    m_formSlot->addWidget(m_form);
  }
  m_states->showContent();
}

void ActivateScreen::revealResults() {
  // The answer lands under the form, below the fold of a short window: bring it whole into view,
  // or its top when it is taller than the view, once, when it arrives (a poll's redraw leaves the
  // view where the operator put it). Measured once the page has laid out the new sections.
  QTimer::singleShot(0, this, [this] {
    QWidget* results = m_results->parentWidget();
    if (!m_scroll || !results || m_results->isEmpty()) return;
    // Delivers layout requests still queued, so that the positions below are those of the new
    // sections.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int top = results->mapTo(m_scroll->widget(), QPoint(0, 0)).y();
    const int bottom = top + results->height();
    const int shown = m_scroll->viewport()->height();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    constexpr int kMargin = 16;
    // The bottom is handled first and the top second, so the top wins when both cannot fit. With a
    // view of 600, a bar at 0 and a top at 500, a height of 300 scrolls to 816 - 600 = 216 and
    // stays there; a height of 700 scrolls to 616 and then back to 484.
    if (bottom + kMargin > bar->value() + shown) bar->setValue(bottom + kMargin - shown);
    if (top - kMargin < bar->value()) bar->setValue(top - kMargin);
  });
}

// Rebuilds the whole area from the two optionals. With both empty it just clears it, which is how
// submit() removes the previous outcome.
void ActivateScreen::showResults() {
  clearLayout(m_results);
  if (m_device) {
    auto* open = new TextAction(TextAction::Options{.label = QStringLiteral("Open device"),
                                                    .icon = IconGlyph::OpenInNew,
                                                    .onPressed = [this] { openDevice(); }});
    open->setObjectName(QStringLiteral("activate-open-device"));
    auto* section = new Section(QStringLiteral("Activated"), new DeviceSummary(*m_device), open);
    section->setObjectName(QStringLiteral("activate-device"));
    m_results->addWidget(section);
  }
  if (m_proposal) {
    auto* section = new Section(QStringLiteral("Proposal created — an approver must decide it"),
                                new ProposalCard(ProposalCard::Options{.proposal = *m_proposal}));
    section->setObjectName(QStringLiteral("activate-proposal"));
    m_results->addWidget(section);
  }
}
