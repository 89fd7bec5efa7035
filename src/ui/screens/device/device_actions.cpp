/*
 * Holds the fixed rules and words for device actions: how each looks, when it is shown and
 * enabled, how one write is told from another, and which note follows it. An action key is a
 * compact JSON array of the action's inputs; writeFingerprint then puts that text, as one string,
 * into a second array beside the device id and version. Apart from one static table there is no
 * state.
 */
#include "ui/screens/device/device_actions.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace pb = varnet::activation::v1;

// The table is built on the first call and the same object is returned from then on, so a caller
// may keep the reference. Its order also decides where returnFocus looks for a neighbouring
// control.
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

// Suspend and Resume are shown by status; the other four stay visible and are disabled once the
// status is final. An idle active device shows Suspend but not Resume, while a revoked one shows
// neither. A hidden action can still come back as enabled, so look at both flags.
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

namespace {

// A JSON array, not a joined text: no character a reason, reference or label may hold can make two
// different writes read the same.
QString fieldsOf(const QJsonArray& fields) {
  return QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact));
}

// Protobuf gives an empty name for a number the enum does not define.
QString reasonName(pb::RevokeReason reason) {
  return QString::fromStdString(pb::RevokeReason_Name(reason));
}

}  // namespace

QString writeFingerprint(const pb::Device& device, const QString& actionKey) {
  return fieldsOf({QString::fromStdString(device.id()), QString::number(device.version()), actionKey});
}

// The add-ons stay a nested array, so "a" and "b" differ from a single "a,b". Their order counts:
// the same add-ons in another order make another key.
QString packageActionKey(const QString& base, const QStringList& addons, const QString& reason) {
  return fieldsOf({QStringLiteral("package"), base, QJsonArray::fromStringList(addons), reason});
}

// The verb keeps equal reasons apart: ["suspend","lost"] is not ["remove","lost"].
QString reasonActionKey(const QString& verb, const QString& reason) {
  return fieldsOf({verb, reason});
}

QString replaceActionKey(const QString& pairingCode, pb::RevokeReason reason, const QString& reference,
                         const QString& label) {
  return fieldsOf({QStringLiteral("replace"), pairingCode, reasonName(reason), reference, label});
}

QString revokeActionKey(pb::RevokeReason reason, const QString& reference) {
  return fieldsOf({QStringLiteral("revoke"), reasonName(reason), reference});
}

QString packageChangedNote() {
  return QStringLiteral("Package changed. The gateway applies it on the next segment request (within 30 s).");
}

// The wording depends on the reason alone, not on the service's answer.
QString revokedNote(pb::RevokeReason reason) {
  if (reason == pb::REVOKE_REASON_STOLEN || reason == pb::REVOKE_REASON_COMPROMISED)
    return QStringLiteral("Revoked. A key-rotation proposal was created for the bundles this device held.");
  return QStringLiteral("Revoked. This device never regains entitlement (I11).");
}

QString removalProposedNote() {
  return QStringLiteral("Removal proposed. A different person with the approver role must decide it.");
}
