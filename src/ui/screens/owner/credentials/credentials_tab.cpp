/*
 * Shows the credential inventory as a table, fetched by a loader that is thrown away and rebuilt
 * whenever the choice about revoked entries changes. The constructor lays out the page and starts
 * the first load; after that the toggle drives setIncludeRevoked(), which records the choice and
 * calls replaceLoader(). The loader makes the request and hands the answer to credentialsTable(),
 * which turns each credential into a row of cells. The tab itself keeps only the choice and the
 * current loader, not the answer.
 */
#include "ui/screens/owner/credentials/credentials_tab.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "api/assurance_api.h"
#include "ui/controls/large_title.h"
#include "ui/controls/mono.h"
#include "ui/controls/page_body.h"
#include "ui/controls/page_scroll.h"
#include "ui/controls/pill_toggle.h"
#include "ui/controls/simple_table.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tone_chip.h"
#include "ui/format/format.h"
#include "ui/screens/common/loader.h"
#include "ui/screens/owner/owner_tabs.h"

namespace pb = varnet::activation::v1;

namespace {

constexpr int kColumnWidth = 1100;

QWidget* chipCell(const QString& label, const QString& tone) {
  // The chip keeps its own width inside the table's cell.
  auto* cell = new QWidget;
  auto* row = new QHBoxLayout(cell);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new ToneChip(ToneChip::Options{.label = label, .tone = tone}));
  row->addStretch(1);
  return cell;
}

// The color is decided once, when the cell is built, against the now passed in; a table left open
// does not turn an expiry red later.
QWidget* expiryCell(const google::protobuf::Timestamp& expiresAt, const QDateTime& now) {
  auto* cell = new StyledLabel(fmtTs(expiresAt));
  cell->setObjectName(QStringLiteral("credential-expires"));
  if (CredentialsTab::expiresSoon(expiresAt, now))
    cell->setColor([](const AppColors& colors) { return colors.danger; });
  return cell;
}

QWidget* credentialsTable(const pb::ListCredentialsResponse& answer) {
  // Taken once so that every row is judged against the same moment.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QList<QList<QWidget*>> rows;
  for (const pb::Credential& c : answer.credentials()) {
    auto* subject = new StyledLabel(text(c.subject()), StyledLabel::Options{.weight = QFont::DemiBold});
    const QString role = text(c.role());
    const QString status = text(c.status());
    // The cells must stay in the order of the column names given to the table below.
    rows.append(
        {subject,
         chipCell(role,
                  role == QLatin1String("application") ? QStringLiteral("warn") : QStringLiteral("neutral")),
         SimpleTable::textCell(text(c.owner())),
         chipCell(status, status == QLatin1String("active") ? QStringLiteral("good") : QStringLiteral("bad")),
         SimpleTable::textCell(fmtTs(c.issued_at())), expiryCell(c.expires_at(), now),
         SimpleTable::textCell(fmtAgo(c.last_used())), new Mono(text(c.last_used_from()), 12)});
  }
  auto* table = new SimpleTable(SimpleTable::Options{
      .columns = {QStringLiteral("subject"), QStringLiteral("role"), QStringLiteral("owner"),
                  QStringLiteral("status"), QStringLiteral("issued"), QStringLiteral("expires"),
                  QStringLiteral("last used"), QStringLiteral("from")},
      .rows = rows});
  table->setObjectName(QStringLiteral("credentials-table"));
  return table;
}

}  // namespace

QWidget* makeCredentialsTab(const AppContext& context) {
  return new CredentialsTab(context);
}

// The limit is 1209600 seconds ahead and the comparison is strict: an expiry 13 days ahead counts
// as soon, one exactly 14 days ahead does not, and one already past does. Only whole seconds are
// compared. The check for an absent timestamp must come first, since its seconds would read as 0
// and look long expired.
bool CredentialsTab::expiresSoon(const google::protobuf::Timestamp& expiresAt, const QDateTime& now) {
  if (!hasTs(expiresAt)) return false;
  return expiresAt.seconds() < now.toSecsSinceEpoch() + kExpiryWarningSeconds;
}

CredentialsTab::CredentialsTab(const AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName(QStringLiteral("credentials-tab"));
  auto* body = new PageBody(kColumnWidth);
  // Created before the title, which takes it as its trailing widget.
  m_toggle = new PillToggle(
      PillToggle::Options{.label = QStringLiteral("include revoked"),
                          .selected = m_includeRevoked,
                          .onChanged = [this](bool selected) { setIncludeRevoked(selected); }});
  m_toggle->setObjectName(QStringLiteral("credentials-include-revoked"));
  body->addWidget(new LargeTitle(LargeTitle::Options{
      .title = QStringLiteral("Credential inventory"),
      .subtitle =
          QStringLiteral("Exactly what each person and application holds: role, owner, expiry, last use. "
                         "Never a secret (I10, D24)."),
      .trailing = {m_toggle}}));
  auto* slot = new QWidget;
  m_slot = new QVBoxLayout(slot);
  m_slot->setContentsMargins(0, 0, 0, 0);
  body->addWidget(slot);
  body->column()->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PageScroll(body, kColumnWidth));
  // Has to come after the slot is created, because the loader is added to it.
  replaceLoader();
}

void CredentialsTab::setIncludeRevoked(bool includeRevoked) {
  // Ends a call that repeats the current choice, so it does not fetch again. The member is updated
  // before the toggle is, so a call coming back from setSelected() would also stop here.
  if (includeRevoked == m_includeRevoked) return;
  m_includeRevoked = includeRevoked;
  m_toggle->setSelected(includeRevoked);
  replaceLoader();
}

void CredentialsTab::replaceLoader() {
  // A fresh loader per choice: the list of the other choice, and its answer if still due, go.
  delete m_loader;
  // Copied so that the request captures the choice as a value and needs neither the tab nor its
  // later state.
  const bool includeRevoked = m_includeRevoked;
  m_loader = new Loader<pb::ListCredentialsResponse>(
      m_context.backend,
      [includeRevoked](AssuranceApi& api) -> QCoro::Task<pb::ListCredentialsResponse> {
        co_return co_await api.listCredentials(includeRevoked);
      },
      [](const pb::ListCredentialsResponse& answer, std::function<void()>) {
        return credentialsTable(answer);
      });
  m_loader->setObjectName(QStringLiteral("credentials-loader"));
  m_slot->addWidget(m_loader);
}
