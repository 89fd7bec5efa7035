/*
 * Tests a write against the demo's rules and throws through FakeRecords::refuse() at the first one
 * broken, so a check that returns has passed. The static checks look at their arguments alone; the
 * others scan the lists of the world, which is held by reference and must outlive this object.
 * Since nothing is written, a caller can run several checks before its first change, and a refusal
 * leaves the world as it was. Where several rules are broken at once, the order of the tests
 * decides which reason is reported.
 */
#include "fake/fake_rules.h"

#include <QRegularExpression>

#include "fake/fake_records.h"
#include "fake/fake_store.h"
#include "fake/fake_world.h"

namespace pb = varnet::activation::v1;

using R = FakeRecords;

// The request names the version its sender saw, and any difference, higher or lower, refuses it. A
// device at version 4 with 3 expected gives ABORTED, with the current device attached to the
// error.
void FakeRules::checkVersion(const pb::Device& device, qint64 expectedVersion) {
  if (device.version() != expectedVersion)
    R::refuse(ApiException::kAborted,
              QStringLiteral("device %1 is at version %2, not %3")
                  .arg(R::q(device.id()))
                  .arg(device.version())
                  .arg(expectedVersion),
              pb::ERROR_REASON_STALE_VERSION, device);
}

void FakeRules::checkNotFinal(const pb::Device& device) {
  if (device.status() == pb::DEVICE_STATUS_REVOKED)
    R::refuse(ApiException::kFailedPrecondition,
              QStringLiteral("device %1 is revoked; revoked devices never regain entitlement")
                  .arg(R::q(device.id())),
              pb::ERROR_REASON_REVOKED_DEVICE);
  if (device.status() == pb::DEVICE_STATUS_REMOVED)
    R::refuse(ApiException::kFailedPrecondition,
              QStringLiteral("device %1 is removed").arg(R::q(device.id())), pb::ERROR_REASON_INVALID_STATE);
}

void FakeRules::checkCodeFormat(const QString& code) {
  // Built on the first call and reused. The code stays text because leading zeros count: "004117"
  // passes, "4117" and "12a456" do not.
  static const QRegularExpression pattern(QStringLiteral("^\\d{6}$"));
  if (!pattern.match(code).hasMatch())
    R::refuse(R::kInvalidArgument, QStringLiteral("a pairing code is 6 digits"),
              pb::ERROR_REASON_NO_SUCH_PAIRING);
}

// The null test comes first because the later ones dereference pairing. Use is tested before
// expiry, so a code that is both used and expired is reported as already paired.
void FakeRules::checkPairingOpen(const FakePairing* pairing, const QString& code, const QDateTime& at) {
  if (!pairing)
    R::refuse(ApiException::kNotFound, QStringLiteral("no television is showing the code %1").arg(code),
              pb::ERROR_REASON_NO_SUCH_PAIRING);
  if (!pairing->pairing.completed_device_id().empty())
    R::refuse(ApiException::kFailedPrecondition,
              QStringLiteral("code %1 was already paired as %2")
                  .arg(code, R::q(pairing->pairing.completed_device_id())),
              pb::ERROR_REASON_ALREADY_PAIRED);
  // The moment of expiry is already too late: a code that expires at 12:00:00 is refused at
  // 12:00:00.
  if (FakeStore::fromTs(pairing->pairing.expires()) <= at)
    R::refuse(ApiException::kFailedPrecondition, QStringLiteral("pairing code %1 has expired").arg(code),
              pb::ERROR_REASON_PAIRING_EXPIRED);
}

void FakeRules::checkPackages(const QString& base, const QStringList& addons) const {
  // An empty answer means the id is not in the catalogue, which lets the tests below tell an
  // unknown package from one of the wrong kind.
  auto kindOf = [this](const QString& id) -> QString {
    for (const pb::Package& p : m_world.packages)
      if (R::q(p.id()) == id) return R::q(p.kind());
    return {};
  };
  if (base.isEmpty())
    R::refuse(R::kInvalidArgument, QStringLiteral("a base package is required"),
              pb::ERROR_REASON_UNKNOWN_PACKAGE);
  const QString baseKind = kindOf(base);
  if (baseKind.isEmpty())
    R::refuse(R::kInvalidArgument, QStringLiteral("unknown package \"%1\"").arg(base),
              pb::ERROR_REASON_UNKNOWN_PACKAGE);
  if (baseKind != QLatin1String("base"))
    R::refuse(R::kInvalidArgument, QStringLiteral("\"%1\" is an add-on, not a base package").arg(base),
              pb::ERROR_REASON_ADDON_AS_BASE);
  // The first bad add-on ends the check; an empty list passes, as a base package can stand alone.
  for (const QString& addon : addons) {
    const QString kind = kindOf(addon);
    if (kind.isEmpty())
      R::refuse(R::kInvalidArgument, QStringLiteral("unknown package \"%1\"").arg(addon),
                pb::ERROR_REASON_UNKNOWN_PACKAGE);
    if (kind != QLatin1String("addon"))
      R::refuse(R::kInvalidArgument, QStringLiteral("\"%1\" is a base package, not an add-on").arg(addon),
                pb::ERROR_REASON_BASE_AS_ADDON);
  }
}

void FakeRules::checkAccountLimit(const QString& operatorId, const QString& accountId) const {
  // Devices without an account are not limited, and must not be counted together as if they shared
  // one.
  if (accountId.isEmpty()) return;
  int held = 0;
  // Removed and revoked devices give their place back. An account with four live devices and two
  // revoked ones holds 4 and may add another; with five live ones it is refused.
  for (const pb::Device& d : m_world.devices)
    held +=
        R::q(d.operator_id()) == operatorId && R::q(d.account_id()) == accountId && !R::isFinal(d.status());
  if (held >= kDevicesPerAccount)
    R::refuse(ApiException::kFailedPrecondition,
              QStringLiteral("account %1 already holds %2 devices").arg(accountId).arg(held),
              pb::ERROR_REASON_DEVICE_LIMIT);
}

void FakeRules::checkGatewayReachable(bool gatewayOffline, const QString& operatorId) const {
  if (!gatewayOffline) return;
  // Looked up only to name the gateway in the message; whether it can be reached is the caller's
  // finding.
  QString address;
  for (const pb::Operator& op : m_world.operators)
    if (R::q(op.id()) == operatorId) address = R::q(op.gateway_address());
  R::refuse(ApiException::kUnavailable,
            QStringLiteral("the gateway %1 cannot be reached to look the pairing code up").arg(address),
            pb::ERROR_REASON_GATEWAY_UNREACHABLE);
}

void FakeRules::checkReplacementRate(const pb::Device& old, const QDateTime& at) const {
  int recent = 0;
  // Counts devices that took another's place, whatever their status now, so removing a replacement
  // does not lower the count. daysTo() compares calendar dates: one paired on 1 March still counts
  // on 30 March (29 days) and no longer on 31 March (30 days).
  for (const pb::Device& d : m_world.devices)
    recent += d.operator_id() == old.operator_id() && d.account_id() == old.account_id() &&
              !d.replaces().empty() && FakeStore::fromTs(d.paired_at()).daysTo(at) < 30;
  if (recent >= kReplacementsPerMonth)
    R::refuse(
        ApiException::kFailedPrecondition,
        QStringLiteral("account %1 had %2 replacements in 30 days").arg(R::q(old.account_id())).arg(recent),
        pb::ERROR_REASON_REPLACEMENT_VELOCITY);
}
