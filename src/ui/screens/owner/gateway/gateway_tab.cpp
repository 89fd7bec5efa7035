/*
 * Reads the gateway on request and shows its answers unparsed. Nothing is fetched when the tab is
 * built: the button or a retry from the error pane runs GatewayTab::read, a coroutine that waits
 * for the answer, stores it and redraws. m_view and m_error keep the last results, and showView
 * and showError each rebuild their own slot from them, so an error can stand above an older view.
 * m_busy keeps reads from overlapping.
 */
#include "ui/screens/owner/gateway/gateway_tab.h"

#include <QPointer>
#include <QVBoxLayout>

#include "api/assurance_api.h"
#include "api/backend.h"
#include "ui/controls/clear_layout.h"
#include "ui/controls/flow_layout.h"
#include "ui/controls/large_title.h"
#include "ui/controls/page_body.h"
#include "ui/controls/page_scroll.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/tone_chip.h"
#include "ui/format/format.h"
#include "ui/screens/common/error_pane.h"
#include "ui/screens/owner/gateway/raw_json.h"
#include "ui/screens/owner/owner_tabs.h"

namespace pb = varnet::activation::v1;

namespace {

constexpr int kColumnWidth = 1100;

QWidget* viewOf(const pb::GatewayView& view) {
  auto* shown = new QWidget;
  shown->setObjectName(QStringLiteral("gateway-view"));
  auto* column = new QVBoxLayout(shown);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  // The layout has no parent while it is filled; the chips get theirs when the column adopts the
  // layout below.
  auto* chips = new FlowLayout(nullptr, 8, 6);
  chips->addWidget(new ToneChip(ToneChip::Options{
      .label = text(view.gateway_address()), .tone = QStringLiteral("neutral"), .icon = IconGlyph::Router}));
  auto* reachable = new ToneChip(
      view.reachable()
          ? ToneChip::Options{.label = QStringLiteral("reachable"), .tone = QStringLiteral("good")}
          : ToneChip::Options{.label = QStringLiteral("UNREACHABLE"), .tone = QStringLiteral("bad")});
  reachable->setObjectName(QStringLiteral("gateway-reachable"));
  chips->addWidget(reachable);
  chips->addWidget(new ToneChip(ToneChip::Options{.label = QStringLiteral("read at ") + fmtTs(view.read_at()),
                                                  .tone = QStringLiteral("neutral")}));
  column->addLayout(chips);
  // The bodies are references into the view, not copies, which is enough because the array is gone
  // before the view is.
  const struct {
    const char* label;
    const char* key;
    const std::string& body;
  } answers[] = {
      {"GET /api/admin/status", "gateway-status", view.status_json()},
      {"GET /api/admin/devices", "gateway-devices", view.devices_json()},
      {"GET /api/admin/licences", "gateway-licences", view.licences_json()},
  };
  for (const auto& answer : answers) {
    auto* card = new RawJson(QString::fromLatin1(answer.label), text(answer.body));
    card->setObjectName(QString::fromLatin1(answer.key));
    column->addWidget(card);
  }
  return shown;
}

}  // namespace

QWidget* makeGatewayTab(const AppContext& context) {
  return new GatewayTab(context);
}

GatewayTab::GatewayTab(const AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
  setObjectName(QStringLiteral("gateway-tab"));
  auto* body = new PageBody(kColumnWidth);
  body->addWidget(new LargeTitle(LargeTitle::Options{
      .title = QStringLiteral("Read the gateway yourself"),
      .subtitle =
          QStringLiteral("The gateway's own admin API bodies, passed through unmodified by the assurance "
                         "process with its read-only token, so you can compare them with the console with "
                         "nothing of Varnet's in between (D26).")}));
  m_readButton = new PrimaryButton(PrimaryButton::Options{.label = QStringLiteral("Read gateway"),
                                                          .onPressed = [this] { read(); },
                                                          .icon = IconGlyph::FileDownload});
  m_readButton->setObjectName(QStringLiteral("gateway-read"));
  body->column()->addWidget(m_readButton, 0, Qt::AlignLeft);
  body->column()->addSpacing(12);
  auto* errorSlot = new QWidget;
  m_errorSlot = new QVBoxLayout(errorSlot);
  m_errorSlot->setContentsMargins(0, 0, 0, 0);
  body->addWidget(errorSlot);
  auto* viewSlot = new QWidget;
  m_viewSlot = new QVBoxLayout(viewSlot);
  m_viewSlot->setContentsMargins(0, 0, 0, 0);
  body->addWidget(viewSlot);
  body->column()->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PageScroll(body, kColumnWidth));
}

QCoro::Task<> GatewayTab::read() {
  if (m_busy) co_return;
  // The tab can be destroyed while the request is out. The guard is then null, and after the
  // co_await no member may be touched before asking it.
  QPointer guard(this);
  // Set before the wait, so that a second press meanwhile ends at the check above.
  m_busy = true;
  m_readButton->setBusy(true);
  m_error = nullptr;
  // Takes away the error of the previous attempt at once, while the previous view stays.
  showError();
  AssuranceApi* api = m_context.backend->assurance();
  std::optional<pb::GatewayView> answer;
  try {
    answer = co_await api->readGateway();
  } catch (...) {
    // Only stored here; the pane is built further down, once the guard has been checked.
    if (guard) m_error = std::current_exception();
  }
  if (!guard) co_return;
  // After a failure the answer is empty, so the last good view stays below the new error.
  if (answer) {
    m_view = std::move(answer);
    showView();
  }
  showError();
  // Busy ends before the signal, so a slot connected to readFinished can start the next read.
  m_busy = false;
  m_readButton->setBusy(false);
  emit readFinished();
}

void GatewayTab::showError() {
  clearLayout(m_errorSlot);
  if (!m_error) return;
  // The pane calls back at some later time, so the callback holds a guarded pointer and not a bare
  // this.
  QPointer self(this);
  m_errorSlot->addWidget(new ErrorPane(m_error, [self] {
    if (self) self->read();
  }));
}

void GatewayTab::showView() {
  clearLayout(m_viewSlot);
  if (m_view) m_viewSlot->addWidget(viewOf(*m_view));
}
