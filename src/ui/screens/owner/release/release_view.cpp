/*
 * Turns one release message into widgets, all within the constructor: a verdict chip and four key
 * and value lines, put together in one section. The message is not kept, so a newer answer needs a
 * new view. The verdict follows the message's own matches flag; the versions and builds on show
 * are not compared here.
 */
#include "ui/screens/owner/release/release_view.h"

#include <QVBoxLayout>

#include "ui/controls/kv.h"
#include "ui/controls/plain_text.h"
#include "ui/controls/section.h"
#include "ui/controls/tone_chip.h"
#include "ui/format/format.h"

ReleaseView::ReleaseView(const varnet::activation::v1::Release& release, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("release-view"));
  auto* verdict =
      release.matches()
          ? new ToneChip(ToneChip::Options{.label = QStringLiteral("MATCHES signed release"),
                                           .tone = QStringLiteral("good"),
                                           .icon = IconGlyph::Verified})
          : new ToneChip(ToneChip::Options{.label = QStringLiteral("MISMATCH — running an unsigned build"),
                                           .tone = QStringLiteral("bad"),
                                           .icon = IconGlyph::Security});
  verdict->setObjectName(QStringLiteral("release-verdict"));

  auto* lines = new QWidget;
  auto* column = new QVBoxLayout(lines);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The key becomes the line's object name, not text on screen. It is read as Latin-1, so keys
  // should stay plain ASCII.
  const auto add = [column](const char* key, const QString& key_text, const QString& value, bool mono) {
    auto* line = new KV(key_text, value, mono);
    line->setObjectName(QLatin1String(key));
    column->addWidget(line);
  };
  // Version and build share one value with two spaces between them, in the same form as the signed
  // line below, so a difference can be seen by eye.
  add("release-running", QStringLiteral("running"),
      text(release.running_version()) + QStringLiteral("  ") + text(release.running_build()), true);
  add("release-signed", QStringLiteral("signed"),
      text(release.signed_version()) + QStringLiteral("  ") + text(release.signed_build()), true);
  add("release-reviewed", QStringLiteral("reviewed by"), text(release.reviewed_by()), false);
  add("release-deployed", QStringLiteral("deployed at"), fmtTs(release.deployed_at()), false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new Section(QStringLiteral("Release"), lines, verdict));
  showAsPlainText(lines);
}
