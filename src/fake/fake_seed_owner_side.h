#pragma once

#include <QString>

class FakeSeedBuilder;
class FakeSeedDevices;

// The owners' side of the demo's past: the stop-button drill and a turned-down revocation, the
// reconciliation runs (the latest finding the drift the seed left on a gateway), credentials with
// their changes, anomalies and the release line.
class FakeSeedOwnerSide final {
 public:
  FakeSeedOwnerSide(FakeSeedBuilder& builder, const FakeSeedDevices& devices)
      : m_builder(builder), m_devices(devices) {}

  // driftId: the device of demo-a whose add-ons the gateway lost; ghostId: the device the gateway
  // holds and the service never had.
  void seed(const QString& driftId, const QString& ghostId);

 private:
  void seedOwnerProposals();
  void seedReconciliations(const QString& driftId, const QString& ghostId);
  void seedCredentials();
  void seedAnomalies();
  void seedRelease();

  FakeSeedBuilder& m_builder;
  const FakeSeedDevices& m_devices;
};
