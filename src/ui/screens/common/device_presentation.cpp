/*
 * Turns the service's device, push, latency and proposal values into chips with a label, tone,
 * icon and hint. The functions ending in ChipOptions only describe a chip, and the make functions
 * build widgets from those descriptions, so a chip looks the same whether it is made alone or from
 * the list of deviceChipOptions().
 */
#include "ui/screens/common/device_presentation.h"

#include "ui/format/format.h"

namespace pb = varnet::activation::v1;

ToneChip::Options statusChipOptions(pb::DeviceStatus status) {
  // Holds for any status without a case below, so an unknown value still gets a labelled chip.
  QString tone = QStringLiteral("neutral");
  switch (status) {
    case pb::DEVICE_STATUS_ACTIVE:
      tone = QStringLiteral("good");
      break;
    case pb::DEVICE_STATUS_SUSPENDED:
      tone = QStringLiteral("warn");
      break;
    case pb::DEVICE_STATUS_REMOVED:
    case pb::DEVICE_STATUS_REVOKED:
      tone = QStringLiteral("bad");
      break;
    default:
      break;
  }
  return {.label = statusLabel(status), .tone = tone, .meaning = QStringLiteral("status")};
}

// The label is in capitals here, while the hint uses it as pushLabel() gives it. A state without a
// case keeps the default tone and icon of ToneChip::Options.
ToneChip::Options pushChipOptions(const pb::Push& push) {
  ToneChip::Options options{.label = pushLabel(push.state()).toUpper(), .meaning = QStringLiteral("push")};
  switch (push.state()) {
    case pb::PUSH_STATE_SYNCED:
      options.tone = QStringLiteral("good");
      options.icon = IconGlyph::CheckCircle;
      break;
    case pb::PUSH_STATE_PENDING:
      options.tone = QStringLiteral("warn");
      options.icon = IconGlyph::CloudUpload;
      break;
    case pb::PUSH_STATE_FAILED:
      options.tone = QStringLiteral("bad");
      options.icon = IconGlyph::Report;
      break;
    default:
      break;
  }
  // A recorded error decides the hint whatever the state is, so even a synced push shows it. Three
  // attempts and the error "timeout" read "attempt 3: timeout". The error text is inserted last,
  // so a percent sign and digit inside it are not taken for a placeholder.
  if (!push.last_error().empty()) {
    options.hint =
        QStringLiteral("attempt %1: %2").arg(push.attempts()).arg(QString::fromStdString(push.last_error()));
  } else {
    options.hint = QStringLiteral("push %1, %2 attempt(s), last %3")
                       .arg(pushLabel(push.state()))
                       .arg(push.attempts())
                       .arg(fmtTs(push.last_pushed_at()));
  }
  return options;
}

// Returns nothing for an unspecified class, and callers must handle that case. The class arrives
// already decided: the millisecond ranges below are only hint text, and nothing is measured or
// compared here.
std::optional<ToneChip::Options> latencyChipOptions(pb::LatencyClass latency) {
  if (latency == pb::LATENCY_CLASS_UNSPECIFIED) return std::nullopt;
  ToneChip::Options options{
      .label = latencyLabel(latency), .icon = IconGlyph::Speed, .meaning = QStringLiteral("latency")};
  switch (latency) {
    case pb::LATENCY_CLASS_LOCAL:
      options.tone = QStringLiteral("good");
      options.hint = QStringLiteral("under 20 ms: on the access network");
      break;
    case pb::LATENCY_CLASS_REGIONAL:
      options.tone = QStringLiteral("warn");
      options.hint = QStringLiteral("20–80 ms");
      break;
    case pb::LATENCY_CLASS_DISTANT:
      options.tone = QStringLiteral("bad");
      options.hint =
          QStringLiteral("over 80 ms: consistent with a tunnel from far away (a heuristic, not proof)");
      break;
    // A class without a case still yields a chip, with label and icon but no hint set here.
    default:
      break;
  }
  return options;
}

ToneChip::Options proposalStateChipOptions(pb::ProposalState state) {
  // States other than the three below stay neutral.
  QString tone = QStringLiteral("neutral");
  switch (state) {
    case pb::PROPOSAL_STATE_PROPOSED:
      tone = QStringLiteral("warn");
      break;
    case pb::PROPOSAL_STATE_APPROVED:
      tone = QStringLiteral("good");
      break;
    case pb::PROPOSAL_STATE_REJECTED:
      tone = QStringLiteral("bad");
      break;
    default:
      break;
  }
  return {.label = proposalStateLabel(state), .tone = tone, .meaning = QStringLiteral("proposal")};
}

ToneChip::Options packageSetChipOptions(const pb::Device& device) {
  return {.label = packageSet(device),
          .tone = QStringLiteral("neutral"),
          .icon = IconGlyph::Inventory,
          .meaning = QStringLiteral("package")};
}

// The order here is the order of the list: package, status, push, then latency if it is known. The
// result therefore has three or four entries.
QList<ToneChip::Options> deviceChipOptions(const pb::Device& device) {
  QList<ToneChip::Options> chips{packageSetChipOptions(device), statusChipOptions(device.status()),
                                 pushChipOptions(device.push())};
  if (auto latency = latencyChipOptions(device.latency_class())) chips.append(*latency);
  return chips;
}

ToneChip* makeStatusChip(pb::DeviceStatus status, QWidget* parent) {
  return new ToneChip(statusChipOptions(status), parent);
}

ToneChip* makePushChip(const pb::Push& push, QWidget* parent) {
  return new ToneChip(pushChipOptions(push), parent);
}

QWidget* makeLatencyChip(pb::LatencyClass latency, QWidget* parent) {
  if (auto options = latencyChipOptions(latency)) return new ToneChip(*options, parent);
  // An empty widget of zero size stands in for an unspecified latency, so callers can add the
  // result to a layout without a null check. This is why the return type is QWidget and not
  // ToneChip.
  auto* nothing = new QWidget(parent);
  nothing->setFixedSize(0, 0);
  return nothing;
}

ToneChip* makeProposalStateChip(pb::ProposalState state, QWidget* parent) {
  return new ToneChip(proposalStateChipOptions(state), parent);
}
