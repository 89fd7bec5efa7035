/*
 * Turns one digest message into a finished widget tree. The DigestView constructor does all the
 * work in one pass: it asks each helper for a widget built from its own part of the message and
 * stacks the results in a single column. There is no way to update a view afterwards, so a new
 * digest needs a new view, which is what DigestTab makes for each answer that arrives. The object
 * names are fixed strings, so they tell kinds of parts apart, not single items: two credential
 * tiles in one view carry the same name.
 */
#include "ui/screens/owner/digest/digest_view.h"

#include <QVBoxLayout>

#include "ui/controls/app_tile.h"
#include "ui/controls/divided.h"
#include "ui/controls/flow_layout.h"
#include "ui/controls/kv.h"
#include "ui/controls/plain_text.h"
#include "ui/controls/section.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tone_chip.h"
#include "ui/format/format.h"
#include "ui/screens/owner/digest/operator_section.h"
#include "ui/screens/owner/release/release_view.h"

namespace pb = varnet::activation::v1;

namespace {

// The chip has no parent yet, so the caller must hand it on to a layout or a Section.
ToneChip* chip(const char* key, const ToneChip::Options& options) {
  auto* made = new ToneChip(options);
  made->setObjectName(QLatin1String(key));
  return made;
}

QWidget* headerChips(const pb::Digest& digest) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("digest-chips"));
  auto* flow = new FlowLayout(row);
  flow->setContentsMargins(0, 0, 0, 14);
  flow->addWidget(chip("digest-chip-date", {.label = QStringLiteral("digest ") + text(digest.date()),
                                            .icon = IconGlyph::Schedule}));
  // Both outcomes carry the same object name, so a lookup finds the chip in either state and has
  // to tell them apart by label and tone. The mode chip below and the verdict chip of the chain
  // section work the same way.
  flow->addWidget(
      digest.service_reachable()
          ? chip("digest-chip-service",
                 {.label = QStringLiteral("service reachable"), .tone = QStringLiteral("good")})
          : chip("digest-chip-service",
                 {.label = QStringLiteral("SERVICE UNREACHABLE — built from gateways and journal replica"),
                  .tone = QStringLiteral("bad")}));
  // The mode comes from the digest and not from ServiceMode, so the chip shows what held when the
  // digest was made. It never changes in place: DigestTab loads the digest again when the mode
  // changes elsewhere, and that replaces the whole view.
  flow->addWidget(digest.frozen() ? chip("digest-chip-mode", {.label = QStringLiteral("FROZEN"),
                                                              .tone = QStringLiteral("bad"),
                                                              .icon = IconGlyph::Snowflake})
                                  : chip("digest-chip-mode", {.label = QStringLiteral("mode normal"),
                                                              .tone = QStringLiteral("good"),
                                                              .icon = IconGlyph::Check}));
  flow->addWidget(
      chip("digest-chip-request",
           {.label = QStringLiteral("request ") + text(digest.meta().request_id()), .icon = IconGlyph::Tag}));
  return row;
}

QWidget* kv(const char* key, const QString& name, const QString& value, bool mono = false) {
  auto* line = new KV(name, value, mono);
  line->setObjectName(QLatin1String(key));
  return line;
}

// Shows the verdict as the digest states it; nothing here walks the chain or recomputes a hash. A
// protobuf getter for an unset submessage returns a default instance, so the chain and the verdict
// can be read without asking first whether they are present.
QWidget* chainSection(const pb::Digest& digest) {
  const pb::ChainVerdict& verdict = digest.chain_verdict();
  auto* lines = new QWidget;
  auto* column = new QVBoxLayout(lines);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(kv("digest-head-seq", QStringLiteral("head seq"), QString::number(digest.chain().seq())));
  column->addWidget(kv("digest-head-hash", QStringLiteral("head hash"), text(digest.chain().hash()), true));
  column->addWidget(kv("digest-head-at", QStringLiteral("head at"), fmtTs(digest.chain().at())));
  column->addWidget(kv("digest-verdict", QStringLiteral("verdict"), text(verdict.detail())));
  // This line exists only for a failed verdict, so code that looks up "digest-first-broken" must
  // expect to find nothing when the chain is verified.
  if (!verdict.ok())
    column->addWidget(kv("digest-first-broken", QStringLiteral("first broken row"),
                         QString::number(verdict.first_broken_seq())));
  // Runs after the last line with a value from the digest has been added, and before the note,
  // which is fixed text. A further line with a value belongs above this call.
  showAsPlainText(lines);
  auto* note =
      new StyledLabel(QStringLiteral("Compare this hash with the one printed in yesterday's digest (D23). If "
                                     "they differ, history was rewritten."),
                      StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
  note->setObjectName(QStringLiteral("digest-chain-note"));
  column->addSpacing(6);
  column->addWidget(note);
  auto* trailing = verdict.ok() ? chip("digest-chain-verdict", {.label = QStringLiteral("VERIFIED"),
                                                                .tone = QStringLiteral("good"),
                                                                .icon = IconGlyph::Verified})
                                : chip("digest-chain-verdict", {.label = QStringLiteral("BROKEN"),
                                                                .tone = QStringLiteral("bad"),
                                                                .icon = IconGlyph::Report});
  auto* section = new Section(QStringLiteral("Journal chain"), lines, trailing);
  section->setObjectName(QStringLiteral("digest-chain"));
  return section;
}

QWidget* credentialSection(const pb::Digest& digest) {
  QWidget* content = nullptr;
  if (digest.credential_changes_size() == 0) {
    content =
        new StyledLabel(QStringLiteral("None today."), StyledLabel::Options{.role = TextRole::Footnote});
    content->setObjectName(QStringLiteral("digest-no-credential-changes"));
  } else {
    QList<QWidget*> tiles;
    // One tile for each change, in the order of the message. A subject s1 with role r1 and owner
    // o1 gets the title "s1 (r1) — o1".
    for (const pb::CredentialChange& change : digest.credential_changes()) {
      const pb::Credential& credential = change.credential();
      // Only the exact string "revoked" is shown as bad; every other kind of change, one unknown
      // to this code included, is a warning.
      auto* trailing = new ToneChip(ToneChip::Options{
          .label = text(change.change()),
          .tone = change.change() == "revoked" ? QStringLiteral("bad") : QStringLiteral("warn")});
      auto* tile = new AppTile(AppTile::Options{
          .title = text(credential.subject()) + QStringLiteral(" (") + text(credential.role()) +
                   QStringLiteral(") — ") + text(credential.owner()),
          .subtitle = QStringLiteral("by ") + text(change.by()) + QStringLiteral(" at ") + fmtTs(change.at()),
          .trailing = trailing});
      tile->setObjectName(QStringLiteral("credential-change"));
      showAsPlainText(tile);
      tiles.append(tile);
    }
    content = divided(tiles);
  }
  auto* section =
      new Section(QStringLiteral("Credential changes (%1)").arg(digest.credential_changes_size()), content);
  section->setObjectName(QStringLiteral("digest-credential-changes"));
  return section;
}

}  // namespace

DigestView::DigestView(const pb::Digest& digest, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("digest-view"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(headerChips(digest));
  // Operators keep the order of the message; with none, the chain section follows the chips
  // directly.
  for (const pb::OperatorDigest& op : digest.operators()) column->addWidget(new OperatorSection(op));
  column->addWidget(chainSection(digest));
  column->addWidget(credentialSection(digest));
  column->addWidget(new ReleaseView(digest.release()));
}
