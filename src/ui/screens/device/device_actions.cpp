#include "ui/screens/device/device_actions.h"

namespace pb = varnet::activation::v1;

const QList<DeviceActionLook>& deviceActionLooks() {
  // Ctrl+Shift and a letter of the action's name. Suspend and Resume share one: a device offers
  // only one of them at a time, and the key flips it.
  static const QList<DeviceActionLook> looks{
      {DeviceAction::ChangePackage, QStringLiteral("changePackage"), QStringLiteral("Change package"),
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
      {DeviceAction::Suspend, QStringLiteral("suspend"), QStringLiteral("Suspend"),
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
      {DeviceAction::Resume, QStringLiteral("resume"), QStringLiteral("Resume"),
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
      {DeviceAction::Replace, QStringLiteral("replace"), QStringLiteral("Replace"),
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
      {DeviceAction::Revoke, QStringLiteral("revoke"), QStringLiteral("Revoke"),
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)},
      {DeviceAction::Remove, QStringLiteral("remove"), QStringLiteral("Remove (proposal)"),
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)},
  };
  return looks;
}

bool isFinal(pb::DeviceStatus status) {
  return status == pb::DEVICE_STATUS_REMOVED || status == pb::DEVICE_STATUS_REVOKED;
}

DeviceActionState deviceActionState(DeviceAction action, pb::DeviceStatus status, bool busy) {
  switch (action) {
    case DeviceAction::Suspend:
      return {.shown = status == pb::DEVICE_STATUS_ACTIVE, .enabled = !busy};
    case DeviceAction::Resume:
      return {.shown = status == pb::DEVICE_STATUS_SUSPENDED || status == pb::DEVICE_STATUS_DORMANT,
              .enabled = !busy};
    case DeviceAction::ChangePackage:
    case DeviceAction::Replace:
    case DeviceAction::Revoke:
    case DeviceAction::Remove:
      break;
  }
  return {.shown = true, .enabled = !busy && !isFinal(status)};
}

QString writeFingerprint(const pb::Device& device, const QString& actionKey) {
  return QString::fromStdString(device.id()) + QLatin1Char('|') + QString::number(device.version()) +
         QLatin1Char('|') + actionKey;
}

QString packageActionKey(const QString& base, const QStringList& addons, const QString& reason) {
  return QStringLiteral("package|") + base + QLatin1Char('|') + addons.join(QLatin1Char(',')) +
         QLatin1Char('|') + reason;
}

QString reasonActionKey(const QString& verb, const QString& reason) {
  return verb + QLatin1Char('|') + reason;
}

QString replaceActionKey(const QString& pairingCode, pb::RevokeReason reason, const QString& reference,
                         const QString& label) {
  return QStringLiteral("replace|") + pairingCode + QLatin1Char('|') +
         QString::fromStdString(pb::RevokeReason_Name(reason)) + QLatin1Char('|') + reference +
         QLatin1Char('|') + label;
}

QString revokeActionKey(pb::RevokeReason reason, const QString& reference) {
  return QStringLiteral("revoke|") + QString::fromStdString(pb::RevokeReason_Name(reason)) +
         QLatin1Char('|') + reference;
}

QString packageChangedNote() {
  return QStringLiteral("Package changed. The gateway applies it on the next segment request (within 30 s).");
}

QString revokedNote(pb::RevokeReason reason) {
  if (reason == pb::REVOKE_REASON_STOLEN || reason == pb::REVOKE_REASON_COMPROMISED)
    return QStringLiteral("Revoked. A key-rotation proposal was created for the bundles this device held.");
  return QStringLiteral("Revoked. This device never regains entitlement (I11).");
}

QString removalProposedNote() {
  return QStringLiteral("Removal proposed. A different person with the approver role must decide it.");
}
