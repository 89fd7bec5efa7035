/*
 * Shows the revoke reasons as a group of single-choice rows built from the protobuf enum's
 * descriptor. A click only calls onChanged; the mark moves when the owner answers with
 * setSelected, so the owner holds the current reason.
 */
#include "ui/screens/device/dialogs/reason_choices.h"

#include <QVBoxLayout>

#include "ui/controls/choice_row.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tile_group.h"
#include "ui/format/format.h"

namespace pb = varnet::activation::v1;

ReasonChoices::ReasonChoices(pb::RevokeReason selected, std::function<void(pb::RevokeReason)> onChanged,
                             QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  auto* caption = new StyledLabel(QStringLiteral("Reason"), StyledLabel::Options{.role = TextRole::Footnote});
  layout->addWidget(caption);

  auto* group = new TileGroup(TileGroup::Options{.padding = QMargins(0, 0, 0, 0)});
  const google::protobuf::EnumDescriptor* reasons = pb::RevokeReason_descriptor();
  // Walking the descriptor means a value added to the enum gets a row without a change here, named
  // after whatever revokeReasonLabel returns for it.
  for (int i = 0; i < reasons->value_count(); ++i) {
    const auto reason = pb::RevokeReason(reasons->value(i)->number());
    if (reason == pb::REVOKE_REASON_UNSPECIFIED) continue;
    const QString label = revokeReasonLabel(reason);
    // Reasons travel as int inside a QVariant and are cast back on selection. Each row has its own
    // copy of onChanged and calls it untested, so it must not be an empty function.
    auto* row = new ChoiceRow(ChoiceRow::Options{
        .value = int(reason),
        .groupValue = int(selected),
        .onSelected = [onChanged](const QVariant& value) { onChanged(pb::RevokeReason(value.toInt())); },
        .title = label});
    row->setObjectName(QStringLiteral("revoke-reason-") + label);
    group->addTile(row);
    m_rows.append(row);
  }
  layout->addWidget(group);
}

// Passes the value to every row, so the earlier choice loses its mark; onChanged is not called
// from here.
void ReasonChoices::setSelected(pb::RevokeReason selected) {
  for (ChoiceRow* row : m_rows) row->setGroupValue(int(selected));
}
