/*
 * Decides whether a build must, may or need not be updated. The manifest's minimum is looked at
 * first, then its withdrawn builds, the server's minimum and the server's refusal; the first that
 * applies makes the update mandatory and supplies the message. The offered release is worked out
 * separately, so an update can be mandatory with no release to install.
 */
#include "update/update_decision.h"

namespace {

std::optional<QString> mandatoryReason(qint64 build, const std::optional<AppEntry>& entry,
                                       std::optional<qint64> serverMinimum,
                                       const std::optional<QString>& serverRefusal) {
  // The minimum itself may still run: with a minimum of 40, build 40 passes and build 39 does not.
  if (entry && entry->minimum && entry->minimum->build > build) {
    if (!entry->minimum->reason.isEmpty()) return entry->minimum->reason;
    return QStringLiteral("This version is no longer supported (build %1, minimum %2).")
        .arg(build)
        .arg(entry->minimum->build);
  }
  if (entry) {
    for (const auto& withdrawn : entry->withdrawn) {
      if (withdrawn.build != build) continue;
      if (!withdrawn.reason.isEmpty()) return withdrawn.reason;
      return QStringLiteral("This version (build %1) has been withdrawn.").arg(build);
    }
  }
  if (serverMinimum && *serverMinimum > build)
    return QStringLiteral("The server requires build %1 or newer (this is build %2).")
        .arg(*serverMinimum)
        .arg(build);
  if (serverRefusal) {
    if (!serverRefusal->isEmpty()) return *serverRefusal;
    return QStringLiteral("The server refused this version.");
  }
  return std::nullopt;
}

}  // namespace

UpdateDecision UpdateDecision::decide(const AppIdentity& identity, const std::optional<AppEntry>& entry,
                                      std::optional<qint64> serverMinimum,
                                      const std::optional<QString>& serverRefusal) {
  std::optional<Release> offered;
  // Only a higher build is offered; when the latest is 41, build 41 gets no offer and neither does
  // a build 42.
  if (entry && entry->latest.build > identity.build) offered = entry->latest;
  if (auto reason = mandatoryReason(identity.build, entry, serverMinimum, serverRefusal))
    return UpdateDecision{.need = UpdateNeed::Mandatory, .message = *reason, .release = offered};
  if (offered) return UpdateDecision{.need = UpdateNeed::Optional, .message = {}, .release = offered};
  return UpdateDecision{};
}
