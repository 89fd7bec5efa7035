#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "activation/v1/activation.pb.h"

struct FakePairing;
struct FakeWorld;

// The demo service's rules for the writes on devices, read from its world. Each check refuses
// with the ApiException the service would send and changes nothing.
class FakeRules final {
 public:
  static constexpr int kDevicesPerAccount = 5;
  static constexpr int kReplacementsPerMonth = 3;

  explicit FakeRules(const FakeWorld& world) : m_world(world) {}

  static void checkVersion(const varnet::activation::v1::Device& device, qint64 expectedVersion);
  static void checkNotFinal(const varnet::activation::v1::Device& device);
  static void checkCodeFormat(const QString& code);
  // The pairing must be on the operator's gateway, still open and not used up.
  static void checkPairingOpen(const FakePairing* pairing, const QString& code, const QDateTime& at);

  void checkPackages(const QString& base, const QStringList& addons) const;
  void checkAccountLimit(const QString& operatorId, const QString& accountId) const;
  // The pairing code is looked up on the operator's gateway, which must answer.
  void checkGatewayReachable(bool gatewayOffline, const QString& operatorId) const;
  // Replacements on one account within 30 days of at.
  void checkReplacementRate(const varnet::activation::v1::Device& old, const QDateTime& at) const;

 private:
  const FakeWorld& m_world;
};
