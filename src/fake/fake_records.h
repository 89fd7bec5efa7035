/*
 * Stateless helpers that turn protobuf strings, enum values and package lists into text for
 * messages, and throw refusals as ApiException.
 */
#pragma once

#include <optional>
#include <string>

#include <QString>
#include <QStringList>

#include "activation/v1/activation.pb.h"
#include "core/api_exception.h"

// Small helpers the demo service's files share: the text forms of its records, and the one way
// it refuses a request.
class FakeRecords final {
 public:
  static constexpr int kInvalidArgument = 3;
  static constexpr int kOutOfRange = 11;

  // Both directions go through UTF-8, the encoding of protobuf string fields.
  static QString q(const std::string& text) { return QString::fromStdString(text); }
  static std::string s(const QString& text) { return text.toStdString(); }

  // Removed and revoked devices are never entitled again.
  static bool isFinal(varnet::activation::v1::DeviceStatus status) {
    return status == varnet::activation::v1::DEVICE_STATUS_REMOVED ||
           status == varnet::activation::v1::DEVICE_STATUS_REVOKED;
  }

  // "active", "suspended", ...
  static QString statusWord(varnet::activation::v1::DeviceStatus status) {
    // Cuts the 14 characters of the prefix, so DEVICE_STATUS_ACTIVE becomes "active"; a number the
    // enum does not know has an empty name and gives an empty word.
    return q(varnet::activation::v1::DeviceStatus_Name(status)).mid(int(qstrlen("DEVICE_STATUS_"))).toLower();
  }
  // "proposed", "approved", ...
  static QString stateWord(varnet::activation::v1::ProposalState state) {
    return q(varnet::activation::v1::ProposalState_Name(state))
        .mid(int(qstrlen("PROPOSAL_STATE_")))
        .toLower();
  }
  // "stolen", "lost", ...
  static QString revokeWord(varnet::activation::v1::RevokeReason reason) {
    return q(varnet::activation::v1::RevokeReason_Name(reason)).mid(int(qstrlen("REVOKE_REASON_"))).toLower();
  }

  // Keeps the device's own order of add-ons, which packageSet() then shows unchanged.
  static QStringList addonsOf(const varnet::activation::v1::Device& device) {
    QStringList out;
    for (const auto& a : device.addons()) out.append(q(a));
    return out;
  }

  // "base.family +addon.kids +addon.sports"
  static QString packageSet(const QString& base, const QStringList& addons) {
    QString out = base;
    for (const QString& a : addons) out += QStringLiteral(" +") + a;
    return out;
  }

  // Being noreturn, it lets a check carry on below a failed test without a return, as
  // checkPairingOpen() does after its null test. current sends the record along as it stands,
  // which checkVersion() uses to show a caller what its request was stale against.
  [[noreturn]] static void refuse(
      int code, const QString& message,
      varnet::activation::v1::ErrorReason reason = varnet::activation::v1::ERROR_REASON_UNSPECIFIED,
      std::optional<varnet::activation::v1::Device> current = std::nullopt) {
    throw ApiException(code, message, reason, 0, std::move(current));
  }
};
