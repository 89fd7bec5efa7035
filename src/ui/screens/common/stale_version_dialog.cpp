/*
 * Fills a dialog, once and in its constructor, with what the operator needs after a refused write:
 * the message handed in, a headline with the record's version, a summary of that record and a
 * closing footnote. The base class supplies the title, icon and buttons from the options. Nothing
 * is loaded here, so acting on the answer is left to the code that opens the dialog.
 */
#include "ui/screens/common/stale_version_dialog.h"

#include <QVBoxLayout>

#include "ui/controls/styled_label.h"
#include "ui/screens/common/device_summary.h"

StaleVersionDialog::StaleVersionDialog(const varnet::activation::v1::Device& current, const QString& message,
                                       QWidget* parent)
    : AlertDialog(Options{.title = QStringLiteral("Someone else changed this record"),
                          .icon = IconGlyph::Sync,
                          .confirmLabel = QStringLiteral("Reload"),
                          .confirmKey = QStringLiteral("stale-reload")},
                  parent) {
  setObjectName(QStringLiteral("stale-dialog"));
  auto* said = new StyledLabel(message, StyledLabel::Options{.wrap = true});
  said->setObjectName(QStringLiteral("stale-message"));
  body()->addWidget(said);
  // The number comes from the record passed in, so a record at version 7 reads "Current record
  // (version 7)".
  auto* heading = new StyledLabel(QStringLiteral("Current record (version %1)").arg(current.version()),
                                  StyledLabel::Options{.role = TextRole::Headline, .wrap = true});
  heading->setObjectName(QStringLiteral("stale-version"));
  body()->addWidget(heading);
  body()->addWidget(new DeviceSummary(current));
  body()->addWidget(
      new StyledLabel(QStringLiteral("Nothing was overwritten. Reload to work from the current record."),
                      StyledLabel::Options{.role = TextRole::Footnote, .wrap = true}));
}
