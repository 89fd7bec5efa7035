/*
 * Builds a read-only view of one device record as stacked rows, taking the chip looks from the
 * shared device presentation helpers. All the work happens in the constructor: the record is
 * copied into texts and chips and not kept, so a changed device needs a new widget. The object
 * names let the parts be found from outside.
 */
#include "ui/screens/common/device_summary.h"

#include <QVBoxLayout>

#include "ui/controls/flow_layout.h"
#include "ui/controls/mono.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tone_chip.h"
#include "ui/format/format.h"
#include "ui/screens/common/device_presentation.h"

namespace pb = varnet::activation::v1;

DeviceSummary::DeviceSummary(const pb::Device& device, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("device-summary"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);

  // Both flow rows start without a parent widget; addLayout() on the outer layout makes this
  // widget the parent of what they hold.
  auto* names = new FlowLayout(nullptr, 10, 2);
  auto* id = new Mono(QString::fromStdString(device.id()));
  id->setObjectName(QStringLiteral("device-summary-id"));
  names->addWidget(id);
  auto* label = new StyledLabel(QString::fromStdString(device.label()),
                                StyledLabel::Options{.role = TextRole::Headline, .elide = true});
  label->setObjectName(QStringLiteral("device-summary-label"));
  names->addWidget(label);
  layout->addLayout(names);

  auto* chips = new FlowLayout(nullptr, 6, 6);
  auto* packages = new ToneChip(packageSetChipOptions(device));
  packages->setObjectName(QStringLiteral("device-summary-packages"));
  chips->addWidget(packages);
  auto* status = makeStatusChip(device.status());
  status->setObjectName(QStringLiteral("device-summary-status"));
  chips->addWidget(status);
  auto* push = makePushChip(device.push());
  push->setObjectName(QStringLiteral("device-summary-push"));
  chips->addWidget(push);
  // Held as a plain QWidget because an unspecified class yields an empty widget instead of a chip.
  // It is named and added all the same, so no branch is needed.
  QWidget* latency = makeLatencyChip(device.latency_class());
  latency->setObjectName(QStringLiteral("device-summary-latency"));
  chips->addWidget(latency);
  layout->addLayout(chips);

  auto* facts = new StyledLabel(QStringLiteral("account %1 · version %2 · last seen %3")
                                    .arg(QString::fromStdString(device.account_id()))
                                    .arg(device.version())
                                    .arg(fmtAgo(device.last_seen())),
                                StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
  facts->setObjectName(QStringLiteral("device-summary-facts"));
  layout->addWidget(facts);
}
