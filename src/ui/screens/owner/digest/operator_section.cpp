/*
 * Builds the part of the digest that belongs to one operator. countRows reduces the two sets of
 * counts to plain rows, and countsTable draws those rows, so the decision whether a line differs
 * is made in CountRow alone. The OperatorSection constructor then adds differences, actions and
 * anomalies, each under a headline with its count and with a footnote in place of an empty list.
 * Nearly everything is read from the message during construction; the action rows are the
 * exception, being made on demand from a copy the section shares with its list.
 */
#include "ui/screens/owner/digest/operator_section.h"

#include <map>

#include <QVBoxLayout>

#include "ui/controls/disclosure.h"
#include "ui/controls/divided.h"
#include "ui/controls/flow_layout.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/lazy_column.h"
#include "ui/controls/mono.h"
#include "ui/controls/plain_text.h"
#include "ui/controls/section.h"
#include "ui/controls/simple_table.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tile_row.h"
#include "ui/controls/tone_chip.h"
#include "ui/format/format.h"
#include "ui/screens/owner/difference_tile.h"

namespace pb = varnet::activation::v1;

namespace {

// For values that come from the digest. A QLabel guesses its format by default and would render a
// value such as "<b>x</b>" as rich text; with the plain format the characters appear as they are.
StyledLabel* plainLabel(const QString& value, const StyledLabel::Options& options) {
  auto* label = new StyledLabel(value, options);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Used with fixed words and counts only, as is footnote below, so neither sets a text format. A
// value from the digest should go through plainLabel.
QWidget* headline(const QString& title, const char* key) {
  auto* label = new StyledLabel(title, StyledLabel::Options{.role = TextRole::Headline});
  label->setObjectName(QLatin1String(key));
  return label;
}

QWidget* footnote(const QString& note, const char* key) {
  auto* label = new StyledLabel(note, StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
  label->setObjectName(QLatin1String(key));
  return label;
}

QWidget* relayChips(const pb::OperatorDigest& digest) {
  auto* chips = new QWidget;
  auto* flow = new FlowLayout(chips);
  flow->setContentsMargins(0, 0, 0, 0);
  auto* relay = new ToneChip(
      ToneChip::Options{.label = digest.relay_connected() ? QStringLiteral("relay: connected")
                                                          : QStringLiteral("relay: not connected"),
                        .tone = digest.relay_connected() ? QStringLiteral("good") : QStringLiteral("bad"),
                        .icon = IconGlyph::Antenna});
  relay->setObjectName(QStringLiteral("operator-relay"));
  auto* groups = new ToneChip(ToneChip::Options{.label = QString::number(digest.relay_licensed_groups()) +
                                                         QStringLiteral(" licensed groups")});
  groups->setObjectName(QStringLiteral("operator-groups"));
  flow->addWidget(relay);
  flow->addWidget(groups);
  return chips;
}

// Whether the line differs is passed in, not worked out here, because one cell knows only its own
// side. Both cells of a differing line are therefore emphasised, whichever side is the higher.
QWidget* countCell(qint64 value, bool differs, const char* key) {
  StyledLabel::Options options{.role = TextRole::Body};
  if (differs) {
    options.weight = 700;
    options.color = [](const AppColors& c) { return c.danger; };
  }
  auto* label = new StyledLabel(QString::number(value), options);
  label->setObjectName(QLatin1String(key));
  return label;
}

// Columns 1 and 2, the two counts, are aligned right; the unnamed last column holds the mark. Each
// row appended below must have four cells in this order.
QWidget* countsTable(const pb::OperatorDigest& digest) {
  SimpleTable::Options options{
      .columns = {QString(), QStringLiteral("service"), QStringLiteral("gateway"), QString()},
      .rightAligned = {1, 2}};
  for (const CountRow& row : countRows(digest)) {
    auto* label = SimpleTable::textCell(row.label);
    QWidget* mark = nullptr;
    if (row.differs()) {
      mark = new IconView(IconGlyph::Warning, 16, [](const AppColors& c) { return c.danger; });
      mark->setObjectName(QStringLiteral("count-differs"));
    } else {
      // An empty widget of the icon's size fills the place of the mark, so that lines with and
      // without a warning take the same room. Its name lets a lookup count the lines that agree.
      mark = new QWidget;
      mark->setFixedSize(16, 16);
      mark->setObjectName(QStringLiteral("count-same"));
    }
    options.rows.append({label, countCell(row.service, row.differs(), "count-service"),
                         countCell(row.gateway, row.differs(), "count-gateway"), mark});
  }
  auto* table = new SimpleTable(options);
  table->setObjectName(QStringLiteral("digest-counts"));
  // Package names in the labels come from the digest, so this runs once all rows are in the table.
  showAsPlainText(table);
  return table;
}

QWidget* actionRow(const pb::JournalEntry& entry) {
  auto* seq = plainLabel(QStringLiteral("#") + QString::number(entry.seq()),
                         StyledLabel::Options{.color = [](const AppColors& c) { return c.secondary; }});
  seq->setObjectName(QStringLiteral("journal-entry-seq"));
  auto* action = new ToneChip(ToneChip::Options{.label = text(entry.action())});
  action->setObjectName(QStringLiteral("journal-entry-action"));
  auto* who = plainLabel(text(entry.actor()) + QStringLiteral(" → ") + text(entry.subject_type()) +
                             QLatin1Char(' ') + text(entry.subject_id()),
                         StyledLabel::Options{.elide = true});
  who->setObjectName(QStringLiteral("journal-entry-who"));
  // The body below is built when its function is called, not here, so the lambda captures these
  // three by value. It must not capture the entry, which is a reference that this function does
  // not keep alive.
  const google::protobuf::Timestamp at = entry.at();
  const QString reason = text(entry.reason());
  const QString from = text(entry.remote_addr());
  return new Disclosure(Disclosure::Options{
      .key = QStringLiteral("journal-entry"),
      .title = titleRow({action, who}),
      .subtitle = fmtTs(at),
      .leading = seq,
      .body = [at, reason, from] {
        QString line = fmtTs(at);
        // The reason is left out together with its separator when empty: the line is then "time ·
        // from address" and not "time ·  · from address".
        if (!reason.isEmpty()) line += QStringLiteral(" · ") + reason;
        line += QStringLiteral(" · from ") + from;
        auto* body = plainLabel(line, StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
        body->setObjectName(QStringLiteral("journal-entry-body"));
        body->setContentsMargins(16, 0, 16, 10);
        return body;
      }});
}

QWidget* anomalyTile(const pb::Anomaly& anomaly) {
  auto* kind = new ToneChip(ToneChip::Options{.label = text(anomaly.kind()), .tone = QStringLiteral("bad")});
  auto* subject = new Mono(text(anomaly.subject()), 12);
  // The subject is text from the digest, so the format is set by hand here, as plainLabel does for
  // the other labels; wrapping keeps a long one readable in full.
  subject->setTextFormat(Qt::PlainText);
  subject->setWordWrap(true);
  auto* tile = tileRow(
      TileParts{.leading = new IconView(IconGlyph::Flag, 22, [](const AppColors& c) { return c.danger; }),
                .title = titleRow({kind, subject}),
                .subtitle = text(anomaly.detail()) + QStringLiteral(" · ") + fmtTs(anomaly.at())});
  tile->setObjectName(QStringLiteral("anomaly-tile"));
  return tile;
}

}  // namespace

// Removed and revoked carry false for compared: with 4 removed at the service and 0 at the
// gateway, both numbers are shown but differs() is false. With 12 active against 11 it is true.
QList<CountRow> countRows(const pb::OperatorDigest& digest) {
  const pb::Counts& service = digest.service_counts();
  const pb::Counts& gateway = digest.gateway_counts();
  QList<CountRow> rows = {
      {QStringLiteral("active"), service.active(), gateway.active(), true},
      {QStringLiteral("suspended"), service.suspended(), gateway.suspended(), true},
      {QStringLiteral("dormant"), service.dormant(), gateway.dormant(), true},
      {QStringLiteral("removed (service only)"), service.removed(), gateway.removed(), false},
      {QStringLiteral("revoked (service only)"), service.revoked(), gateway.revoked(), false},
  };
  // Ordered by the identifier's bytes, which for UTF-8 is the order of its code points.
  std::map<std::string, std::pair<qint64, qint64>> packages;
  // Indexing the map creates a missing package with both counts at 0, so each loop needs to fill
  // only its own side. With a = 2 at the service and b = 1 at the gateway, the rows are a 2 0 and
  // b 0 1, and both differ. Collecting in std::map also gives a steady order, which a protobuf map
  // does not promise.
  for (const auto& [name, count] : service.per_package()) packages[name].first = count;
  for (const auto& [name, count] : gateway.per_package()) packages[name].second = count;
  for (const auto& [name, counts] : packages)
    rows.append({QStringLiteral("  ") + text(name), counts.first, counts.second, true});
  return rows;
}

OperatorSection::OperatorSection(const pb::OperatorDigest& digest, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("operator-section"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  column->addWidget(headline(QStringLiteral("Service vs gateway"), "operator-counts-title"));
  column->addWidget(countsTable(digest));

  // These entries are the digest's own list and are not derived from the table above, so equal
  // counts do not by themselves mean that the list is empty.
  column->addWidget(headline(QStringLiteral("Differences (%1)").arg(digest.differences_size()),
                             "operator-differences-title"));
  if (digest.differences_size() == 0) {
    column->addWidget(
        footnote(QStringLiteral("None: the gateway agrees with the service."), "operator-no-differences"));
  } else {
    QList<QWidget*> tiles;
    for (const pb::Difference& difference : digest.differences())
      tiles.append(new DifferenceTile(difference));
    column->addWidget(divided(tiles));
  }

  column->addWidget(
      headline(QStringLiteral("Actions today (%1)").arg(digest.actions_size()), "operator-actions-title"));
  if (digest.actions_size() == 0) {
    column->addWidget(footnote(QStringLiteral("No journaled action today."), "operator-no-actions"));
  } else {
    // The rows read the entries when they are made, which may be long after this constructor.
    auto actions =
        std::make_shared<const google::protobuf::RepeatedPtrField<pb::JournalEntry>>(digest.actions());
    // The function holds a share of the copied entries, so they live as long as the list keeps the
    // function, whatever becomes of the digest. Copying the function copies only the pointer. The
    // index must stay below the size passed here, since Get expects a valid one.
    auto* list =
        new LazyColumn(int(actions->size()), [actions](int i) { return actionRow(actions->Get(i)); });
    list->setObjectName(QStringLiteral("operator-actions"));
    column->addWidget(list);
  }

  column->addWidget(
      headline(QStringLiteral("Anomalies (%1)").arg(digest.anomalies_size()), "operator-anomalies-title"));
  if (digest.anomalies_size() == 0) {
    column->addWidget(footnote(QStringLiteral("None."), "operator-no-anomalies"));
  } else {
    // Unlike the actions, all of these tiles are made at once, so nothing of them needs the digest
    // after the constructor.
    QList<QWidget*> tiles;
    for (const pb::Anomaly& anomaly : digest.anomalies()) tiles.append(anomalyTile(anomaly));
    column->addWidget(divided(tiles));
  }

  auto* section = new Section(
      text(digest.operator_name()) + QStringLiteral(" (") + text(digest.operator_id()) + QLatin1Char(')'),
      content, relayChips(digest));
  // The operator's name and identifier come from the digest, so the title must be plain text too.
  // This relies on Section having a QLabel named "section-title"; the result is used without a
  // check, so renaming that label means changing this line.
  section->findChild<QLabel*>(QStringLiteral("section-title"))->setTextFormat(Qt::PlainText);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(section);
}
