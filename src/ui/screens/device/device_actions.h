#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include "activation/v1/activation.pb.h"

// What the device page offers for a device, and the words it uses around a write. Pure values, so
// the rules read as tables.

enum class DeviceAction { ChangePackage, Suspend, Resume, Replace, Revoke, Remove };

struct DeviceActionLook {
  DeviceAction action;
  // "action-" + this names the control.
  QString name;
  QString label;
  // Presses the action's control while it shows and is enabled; its hint names the keys.
  QKeySequence shortcut;
};

// The actions in the order the page shows them.
const QList<DeviceActionLook>& deviceActionLooks();

struct DeviceActionState {
  bool shown = false;
  bool enabled = false;
};

// Removed and revoked devices are final: nothing may change them any more.
bool isFinal(varnet::activation::v1::DeviceStatus status);
// Which actions a device of this status offers; every one is disabled while a write runs.
DeviceActionState deviceActionState(DeviceAction action, varnet::activation::v1::DeviceStatus status,
                                    bool busy);

// The identity of a write, so that a repeat of the same write on the same version carries the
// same idempotency key: device id, version and the action with its inputs.
QString writeFingerprint(const varnet::activation::v1::Device& device, const QString& actionKey);

QString packageActionKey(const QString& base, const QStringList& addons, const QString& reason);
QString reasonActionKey(const QString& verb, const QString& reason);
QString replaceActionKey(const QString& pairingCode, varnet::activation::v1::RevokeReason reason,
                         const QString& reference, const QString& label);
QString revokeActionKey(varnet::activation::v1::RevokeReason reason, const QString& reference);

// The note the page shows after a write the service accepted; empty for none.
QString packageChangedNote();
QString revokedNote(varnet::activation::v1::RevokeReason reason);
QString removalProposedNote();
