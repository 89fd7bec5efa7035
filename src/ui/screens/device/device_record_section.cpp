/*
 * Builds the card that shows one device message: chips for the header first, then a "Device"
 * section whose body gets one label and value row per field. All the work happens in the
 * constructor and the widget has no fields of its own, so a changed device needs a new section
 * rather than an update. Rows appear in the order of the add calls.
 */
#include "ui/screens/device/device_record_section.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/kv.h"
#include "ui/controls/section.h"
#include "ui/format/format.h"
#include "ui/screens/common/device_presentation.h"

namespace pb = varnet::activation::v1;

DeviceRecordSection::DeviceRecordSection(const pb::Device& device, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("detail-record"));
  auto* chips = new QWidget;
  auto* chipRow = new QHBoxLayout(chips);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(6);
  chipRow->addWidget(makeStatusChip(device.status()));
  chipRow->addWidget(makePushChip(device.push()));
  chipRow->addWidget(makeLatencyChip(device.latency_class()));

  auto* section = new Section(QStringLiteral("Device"), nullptr, chips);
  auto* rows = section->body();
  rows->setSpacing(0);
  // The label doubles as the row's object name, so rewording it also renames the row: "last seen"
  // gives "record-last-seen".
  const auto add = [rows](const QString& label, const QString& value, bool mono = false) {
    auto* row = new KV(label, value, mono);
    row->setObjectName(QStringLiteral("record-") +
                       QString(label).replace(QLatin1Char(' '), QLatin1Char('-')));
    rows->addWidget(row);
  };
  add(QStringLiteral("id"), text(device.id()), true);
  add(QStringLiteral("label"), text(device.label()));
  add(QStringLiteral("account"), text(device.account_id()), true);
  add(QStringLiteral("package"), packageSet(device));
  add(QStringLiteral("version"), QString::number(device.version()));
  add(QStringLiteral("paired"), fmtTs(device.paired_at()));
  add(QStringLiteral("last seen"),
      fmtTs(device.last_seen()) + QStringLiteral(" (") + fmtAgo(device.last_seen()) + QLatin1Char(')'));
  add(QStringLiteral("push"), pushText(device.push()));
  // Protobuf gives an unset string as empty, so the emptiness test also covers a device that was
  // never part of a replacement.
  if (!device.replaces().empty()) add(QStringLiteral("replaces"), text(device.replaces()), true);
  if (!device.replaced_by().empty()) add(QStringLiteral("replaced by"), text(device.replaced_by()), true);
  // The reason decides whether the row exists; a reference without a reason is not shown. With an
  // empty reference the joined text ends in a space, which trimmed() drops.
  if (device.revoke_reason() != pb::REVOKE_REASON_UNSPECIFIED) {
    add(QStringLiteral("revoke reason"),
        (revokeReasonLabel(device.revoke_reason()) + QLatin1Char(' ') + text(device.revoke_reference()))
            .trimmed());
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(section);
}

// Puts state, attempt count and last push time on one line; an error, when there is one, follows
// on a second line of the same value.
QString DeviceRecordSection::pushText(const pb::Push& push) {
  QString line = pushLabel(push.state()) + QStringLiteral(" · ") + QString::number(push.attempts()) +
                 QStringLiteral(" attempt(s) · last ") + fmtTs(push.last_pushed_at());
  if (!push.last_error().empty()) line += QLatin1Char('\n') + text(push.last_error());
  return line;
}
