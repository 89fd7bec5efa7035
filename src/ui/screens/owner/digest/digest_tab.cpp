#include "ui/screens/owner/digest/digest_tab.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "api/assurance_api.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "ui/controls/app_text_field.h"
#include "ui/controls/large_title.h"
#include "ui/controls/page_body.h"
#include "ui/controls/page_scroll.h"
#include "ui/controls/secondary_button.h"
#include "ui/screens/owner/digest/digest_document.h"
#include "ui/screens/owner/digest/digest_view.h"
#include "ui/screens/owner/exported_by.h"
#include "ui/screens/owner/owner_tabs.h"
#include "ui/screens/owner/pdf_export.h"

namespace pb = varnet::activation::v1;

namespace {

constexpr int kColumnWidth = 1100;
constexpr int kStackBelow = 560;

}  // namespace

QWidget* makeDigestTab(const AppContext& context) {
  return new DigestTab(context);
}

DigestTab::DigestTab(const AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_export(new PdfExport(this)) {
  setObjectName(QStringLiteral("digest-tab"));
  auto* body = new PageBody(kColumnWidth);
  body->addWidget(new LargeTitle(LargeTitle::Options{
      .title = QStringLiteral("Daily digest"),
      .subtitle =
          QStringLiteral("Counts from the service and from each gateway side by side; the day's actions; "
                         "anomalies; the chain head; credential changes; the release line. The same digest "
                         "goes to the owner by email.")}));

  auto* controls = new QBoxLayout(QBoxLayout::LeftToRight);
  m_controls = controls;
  controls->setSpacing(10);
  m_date = new AppTextField(AppTextField::Options{.key = QStringLiteral("digest-date"),
                                                  .label = QStringLiteral("Date"),
                                                  .placeholder = QStringLiteral("YYYY-MM-DD (empty = today)"),
                                                  .onSubmit = [this] { reload(); }});
  controls->addWidget(m_date, 1);
  auto* load = new SecondaryButton(SecondaryButton::Options{
      .label = QStringLiteral("Load"), .onPressed = [this] { reload(); }, .icon = IconGlyph::Refresh});
  load->setObjectName(QStringLiteral("digest-load"));
  controls->addWidget(load, 0, Qt::AlignBottom);
  m_exportButton = new SecondaryButton(SecondaryButton::Options{.label = QStringLiteral("Export PDF"),
                                                                .onPressed = [this] { exportPdf(); },
                                                                .icon = IconGlyph::FileDownload});
  m_exportButton->setObjectName(QStringLiteral("digest-export"));
  m_exportButton->setEnabled(false);
  controls->addWidget(m_exportButton, 0, Qt::AlignBottom);
  body->column()->addLayout(controls);
  body->column()->addSpacing(14);

  m_slot = new QVBoxLayout;
  m_slot->setContentsMargins(0, 0, 0, 0);
  body->column()->addLayout(m_slot);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PageScroll(body, kColumnWidth));
  connect(m_context.serviceMode, &ServiceMode::changed, this, [this] { followServiceMode(); });
  reload();
}

void DigestTab::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // In a phone-sized window the field and both buttons do not fit side by side.
  m_controls->setDirection(width() < kStackBelow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void DigestTab::followServiceMode() {
  // The flag this tab set from a digest it just showed says nothing new about that digest.
  if (m_settingMode) return;
  // A digest asked for before the change may answer the old mode, and would set it back: a load
  // in flight gives way to a fresh one. Else the digest on show stays until the new one arrives.
  if (!m_loader || m_loader->isLoading())
    load(m_askedDate);
  else
    m_loader->reload();
}

void DigestTab::reload() {
  load(m_date->text().trimmed());
}

void DigestTab::load(const QString& date) {
  if (m_loader) {
    m_slot->removeWidget(m_loader);
    delete m_loader.data();
  }
  m_exportButton->setEnabled(false);
  m_askedDate = date;
  // The Loader builds once per answer that arrives, never to redraw: the frozen flag is set once per
  // digest, so an unfreeze approved since (in the actions tab) is not undone.
  m_loader = new Loader<pb::Digest>(
      m_context.backend, [date](AssuranceApi& api) { return api.getDigest(date); },
      [this](const pb::Digest& digest, std::function<void()>) {
        m_settingMode = true;
        m_context.serviceMode->setFrozen(digest.frozen());
        m_settingMode = false;
        m_exportButton->setEnabled(true);
        return new DigestView(digest);
      });
  m_loader->setObjectName(QStringLiteral("digest-loader"));
  m_slot->addWidget(m_loader);
}

void DigestTab::exportPdf() {
  if (!m_loader || !m_loader->value()) return;
  const pb::Digest& digest = *m_loader->value();
  const QString html =
      digestDocumentHtml(digest, ExportedBy::of(*m_context.session), QDateTime::currentDateTime());
  m_export->start(html,
                  QStringLiteral("digest-") + QString::fromStdString(digest.date()) + QStringLiteral(".pdf"));
}
