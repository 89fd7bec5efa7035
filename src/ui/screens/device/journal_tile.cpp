/*
 * Shows one journal entry as a pressable header with a block of details below it. The constructor
 * builds the header alone; a tap on it goes through setExpanded, which builds the details the
 * first time and from then on shows or hides the same widget. The tile keeps its own entry because
 * the details may be built long after construction. m_expanded is the state that the details, the
 * chevron and the header's accessible state follow, so it changes in setExpanded and nowhere else.
 */
#include "ui/screens/device/journal_tile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <QPainter>

#include "ui/controls/app_colors.h"
#include "ui/controls/icons.h"
#include "ui/controls/kv.h"
#include "ui/controls/mono.h"
#include "ui/controls/open_chevron.h"
#include "ui/controls/pressable.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tone_chip.h"
#include "ui/format/format.h"
#include "ui/screens/device/pretty_json.h"

namespace {

// A caption over a record, the record in monospace at 11.
void addRecord(QVBoxLayout* column, const QString& caption, const std::string& json, const char* key) {
  auto* label = new StyledLabel(caption, StyledLabel::Options{.role = TextRole::Caption});
  column->addSpacing(6);
  column->addWidget(label);
  // An entry without a record still gets its caption, with a dash beneath, because prettyJson
  // turns an empty text into one.
  auto* record = new StyledLabel(prettyJson(text(json)),
                                 StyledLabel::Options{.role = TextRole::Mono, .pixelSize = 11, .wrap = true});
  record->setObjectName(QLatin1String(key));
  record->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  column->addWidget(record);
}

}  // namespace

JournalTile::JournalTile(varnet::activation::v1::JournalEntry entry, QWidget* parent)
    : QWidget(parent), m_entry(std::move(entry)) {
  // The parameter has been moved from by now, so everything below reads m_entry.
  setObjectName(QStringLiteral("journal-tile-") + QString::number(m_entry.seq()));

  auto* head = new QWidget;
  auto* headRow = new QHBoxLayout(head);
  headRow->setContentsMargins(4, 8, 4, 8);
  headRow->setSpacing(8);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(3);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  auto* number = new StyledLabel(QStringLiteral("#") + QString::number(m_entry.seq()),
                                 StyledLabel::Options{.role = TextRole::Headline});
  number->setObjectName(QStringLiteral("journal-seq"));
  top->addWidget(number);
  top->addWidget(new ToneChip(ToneChip::Options{.label = text(m_entry.action())}), 0, Qt::AlignVCenter);
  auto* who = new StyledLabel(text(m_entry.actor()) + QStringLiteral(" · ") + fmtTs(m_entry.at()),
                              StyledLabel::Options{.role = TextRole::Footnote, .elide = true});
  who->setObjectName(QStringLiteral("journal-who"));
  // Ignored lets this line be narrower than its text. With the stretch of 1 it takes the width
  // that the number and the chip leave, and a long actor is elided instead of forcing the tile
  // wider.
  who->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  top->addWidget(who, 1);
  lines->addLayout(top);
  if (!m_entry.reason().empty()) {
    auto* reason = new StyledLabel(text(m_entry.reason()),
                                   StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
    reason->setObjectName(QStringLiteral("journal-reason"));
    lines->addWidget(reason);
  }
  headRow->addLayout(lines, 1);
  m_chevron = new OpenChevron(OpenChevron::Turns{.closed = 0, .open = 90});
  headRow->addWidget(m_chevron, 0, Qt::AlignVCenter);

  // The handler reads m_expanded at the time of the tap, so the one handler both opens and closes.
  m_header =
      new Pressable(head, Pressable::Options{.onTap = [this] { setExpanded(!m_expanded); }, .radius = 8});
  m_header->setObjectName(QStringLiteral("journal-tile-header"));
  m_header->setAccessibleName(QStringLiteral("Journal entry #") + QString::number(m_entry.seq()) +
                              QStringLiteral(", ") + text(m_entry.action()));
  // The name carries the number and action; the rest goes here. The comma comes with the reason,
  // so none trails when there is no reason.
  m_header->setAccessibleDescription(
      who->text() + (m_entry.reason().empty() ? QString() : QStringLiteral(", ") + text(m_entry.reason())));
  m_header->setExpanded(false);

  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(0);
  m_column->addWidget(m_header);
}

void JournalTile::setExpanded(bool expanded) {
  // A repeated call stops here, so expandedChanged is emitted for real changes only.
  if (expanded == m_expanded) return;
  m_expanded = expanded;
  if (expanded && !m_details) {
    m_details = buildDetails();
    m_column->addWidget(m_details);
  }
  if (m_details) m_details->setVisible(expanded);
  m_chevron->setOpen(expanded);
  m_header->setExpanded(expanded);
  // Emitted last, so that a listener finds the details, chevron and header already in the new
  // state.
  emit expandedChanged(expanded);
}

// The widget is returned without a parent; adding it to the tile's column in setExpanded gives it
// one, and with it an owner.
QWidget* JournalTile::buildDetails() const {
  auto* details = new QWidget;
  details->setObjectName(QStringLiteral("journal-tile-details"));
  auto* column = new QVBoxLayout(details);
  column->setContentsMargins(4, 0, 4, 10);
  column->setSpacing(0);
  column->addWidget(new KV(QStringLiteral("request id"), text(m_entry.request_id()), true));
  column->addWidget(new KV(QStringLiteral("remote addr"), text(m_entry.remote_addr()), true));
  column->addWidget(new KV(QStringLiteral("prev hash"), shortHash(text(m_entry.prev_hash())), true));
  column->addWidget(new KV(QStringLiteral("hash"), shortHash(text(m_entry.hash())), true));
  addRecord(column, QStringLiteral("before"), m_entry.before_json(), "journal-before");
  addRecord(column, QStringLiteral("after"), m_entry.after_json(), "journal-after");
  return details;
}
