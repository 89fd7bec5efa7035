/*
 * Turns values from the service into the strings of the interface. A timestamp first passes hasTs,
 * which decides between a fixed word or dash and a real value, and then microsSinceEpoch, so dates
 * and ages rest on the same clamped microseconds. The enum labels share enumLabel and differ only
 * in the generated name function and the prefix they hand it. No state is kept apart from constant
 * strings and a locale, each built at first use.
 */
#include "ui/format/format.h"

#include <algorithm>

#include <QDateTime>
#include <QLocale>

namespace {

using std::chrono::microseconds;

constexpr qint64 kMicrosPerSecond = 1'000'000;
constexpr qint64 kMicrosPerMinute = 60 * kMicrosPerSecond;
constexpr qint64 kMicrosPerHour = 60 * kMicrosPerMinute;
constexpr qint64 kMicrosPerDay = 24 * kMicrosPerHour;
// The range a Timestamp may legally hold (years 1 to 9999); anything beyond would overflow the
// microsecond arithmetic, so it is held to the edge.
constexpr qint64 kMinSeconds = -62'135'596'800;
constexpr qint64 kMaxSeconds = 253'402'300'799;
constexpr qsizetype kShortHashLength = 24;

const QString& absentText() {
  static const QString kText = QStringLiteral("—");
  return kText;
}

// A fixed locale keeps the output the same whatever language the machine is set to; only the time
// zone comes from the machine.
const QLocale& usLocale() {
  static const QLocale kLocale(QLocale::English, QLocale::UnitedStates);
  return kLocale;
}

qint64 microsSinceEpoch(const google::protobuf::Timestamp& ts) {
  // At the upper edge the product is about 2.5e17, well inside the 9.2e18 a qint64 holds.
  // Nanoseconds are cut to whole microseconds: 1,999 of them add 1.
  return std::clamp<qint64>(ts.seconds(), kMinSeconds, kMaxSeconds) * kMicrosPerSecond + ts.nanos() / 1000;
}

QString formatLocal(const google::protobuf::Timestamp& ts, const QString& pattern) {
  if (!hasTs(ts)) return absentText();
  // Floor, not truncation, so an instant just before the epoch lands in the right second.
  const qint64 micros = microsSinceEpoch(ts);
  // Division rounds toward zero, so a negative remainder takes one more off: -500 microseconds
  // give 0 - 1 = -1 ms, which falls in the second before the epoch and not in the one after it.
  const qint64 millis = micros / 1000 - (micros % 1000 < 0 ? 1 : 0);
  return usLocale().toString(QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime), pattern);
}

}  // namespace

QString text(const std::string& value) {
  return QString::fromStdString(value);
}

bool hasTs(const google::protobuf::Timestamp& ts) {
  // An unset protobuf field also reads as zero seconds, so the first second of 1970 cannot be told
  // from it and counts as unset.
  return ts.seconds() != 0;
}

QString fmtTs(const google::protobuf::Timestamp& ts) {
  static const QString kPattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
  return formatLocal(ts, kPattern);
}

QString fmtTime(const google::protobuf::Timestamp& ts) {
  static const QString kPattern = QStringLiteral("HH:mm:ss");
  return formatLocal(ts, kPattern);
}

QString fmtAgo(const google::protobuf::Timestamp& ts) {
  return fmtAgo(ts, std::chrono::system_clock::now());
}

QString fmtAgo(const google::protobuf::Timestamp& ts, std::chrono::system_clock::time_point now) {
  if (!hasTs(ts)) return QStringLiteral("never");
  const qint64 nowMicros = std::chrono::duration_cast<microseconds>(now.time_since_epoch()).count();
  const qint64 age = nowMicros - microsSinceEpoch(ts);
  // The units are tried from small to large and each division drops the rest, so 119 seconds read
  // as "1 min ago". A negative age is below 60 and so ends here, however large it is.
  if (const qint64 seconds = age / kMicrosPerSecond; seconds < 60)
    return QStringLiteral("%1s ago").arg(seconds);
  if (const qint64 minutes = age / kMicrosPerMinute; minutes < 60)
    return QStringLiteral("%1 min ago").arg(minutes);
  if (const qint64 hours = age / kMicrosPerHour; hours < 48) return QStringLiteral("%1 h ago").arg(hours);
  return QStringLiteral("%1 d ago").arg(age / kMicrosPerDay);
}

QString fmtCountdown(microseconds remaining) {
  const qint64 micros = remaining.count();
  if (micros < 0) return QStringLiteral("expired");
  const qint64 minutes = micros / kMicrosPerMinute;
  // 125,900,000 microseconds give 2 minutes and 125 % 60 = 5 seconds, shown as "2:05". The last
  // fraction of a second shows as "0:00".
  const qint64 seconds = (micros / kMicrosPerSecond) % 60;
  return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}

QString enumLabel(std::string_view name, std::string_view prefix) {
  std::string label(name);
  // A name without the prefix is kept whole. PROPOSAL_STATE_PROPOSED becomes "proposed"; a number
  // the enum does not know has an empty name in protobuf and gives an empty label.
  if (const auto at = label.find(prefix); at != std::string::npos) label.erase(at, prefix.size());
  return QString::fromStdString(label).toLower().replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString statusLabel(varnet::activation::v1::DeviceStatus status) {
  return enumLabel(varnet::activation::v1::DeviceStatus_Name(status), "DEVICE_STATUS_");
}

QString pushLabel(varnet::activation::v1::PushState state) {
  return enumLabel(varnet::activation::v1::PushState_Name(state), "PUSH_STATE_");
}

QString latencyLabel(varnet::activation::v1::LatencyClass latency) {
  return enumLabel(varnet::activation::v1::LatencyClass_Name(latency), "LATENCY_CLASS_");
}

QString proposalStateLabel(varnet::activation::v1::ProposalState state) {
  return enumLabel(varnet::activation::v1::ProposalState_Name(state), "PROPOSAL_STATE_");
}

QString revokeReasonLabel(varnet::activation::v1::RevokeReason reason) {
  return enumLabel(varnet::activation::v1::RevokeReason_Name(reason), "REVOKE_REASON_");
}

QString packageSet(const varnet::activation::v1::Device& device) {
  // This local hides the function text() above, hence the direct conversions.
  QString text = QString::fromStdString(device.base_package());
  for (const auto& addon : device.addons()) text += QStringLiteral(" +") + QString::fromStdString(addon);
  return text;
}

QString shortHash(const QString& hash) {
  // A hash of exactly 24 characters stays whole; one of 25 becomes 24 and the ellipsis.
  if (hash.size() <= kShortHashLength) return hash;
  return hash.left(kShortHashLength) + QChar(0x2026);
}
