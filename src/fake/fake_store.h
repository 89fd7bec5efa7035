#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>

#include <google/protobuf/timestamp.pb.h>

#include "activation/v1/activation.pb.h"
#include "activation/v1/assurance.pb.h"
#include "core/auth_api.h"
#include "core/session_state.h"
#include "fake/fake_actor.h"
#include "fake/fake_demo_identities.h"
#include "fake/fake_idempotency.h"
#include "fake/fake_store_options.h"
#include "fake/fake_tokens.h"
#include "fake/fake_world.h"

// The demo service, in memory: operators, devices, pairings, proposals, the hash-chained journal,
// the gateways' views and the owners' assurance data. Every operation takes the caller
// explicitly and answers like the service would, refusing with ApiException. Changes are
// announced through changed(); device changes also as events (eventEmitted), the last 500 of
// which are kept for watches that resume.
//
// One class over several files, one job each: fake_store.cpp (construction, sign-in, the checks
// and traces every request shares), fake_store_reads.cpp, fake_store_devices.cpp (the device
// writes), fake_store_proposals.cpp (proposals and carrying them out), fake_store_assurance.cpp
// and fake_store_clock.cpp (syncs, events, expiries, pairing codes). Every write goes through
// write() in fake_store_write.h. Records are addressed by id: nothing holds a reference into the
// world across a call that may write to it.
class FakeStore final : public QObject {
  Q_OBJECT

 public:
  using Device = varnet::activation::v1::Device;
  using DeviceEvent = varnet::activation::v1::DeviceEvent;
  using Proposal = varnet::activation::v1::Proposal;
  using Timestamp = google::protobuf::Timestamp;

  static constexpr int kEventHistoryLimit = 500;
  static constexpr qint64 kPairingLifetimeSeconds = 10 * 60;
  static constexpr int kPairingAttempts = 5;
  static constexpr qint64 kProposalLifetimeSeconds = 24 * 60 * 60;
  // With simulated activity, the agent's first proposal of the run comes this long after the start.
  static constexpr qint64 kFirstProposalAfterSeconds = 90;
  // ... and no more while this many wait in the operator's list.
  static constexpr int kMostWaitingProposals = 6;

  explicit FakeStore(QObject* parent = nullptr);
  explicit FakeStore(FakeStoreOptions options, QObject* parent = nullptr);
  ~FakeStore() override;

  static Timestamp ts(const QDateTime& time);
  static QDateTime fromTs(const Timestamp& ts);
  // A device as the journal records it before and after a change.
  static std::string deviceJson(const Device& device);

  QDateTime now() const;

  // ---- The demo's own switches and machinery ----
  bool gatewayOffline() const { return m_gatewayOffline; }
  void setGatewayOffline(bool offline);
  bool frozen() const { return m_world.frozen; }
  // The device's push reaches the gateway after the sync delay (or is retried while offline).
  void scheduleSync(const QString& deviceId);
  // Records a change of a device and hands it to every watch.
  void emitEvent(const QString& kind, const Device& device);
  // Runs whatever is due by the clock: push syncs, proposal expiries, pairing codes.
  void tick();
  // Builds the seeded world's history now if it was left for later; does nothing otherwise.
  void ensureHistory();

  qint64 eventSeq() const { return m_eventSeq; }
  const QList<DeviceEvent>& eventHistory() const { return m_events; }

  const QList<varnet::activation::v1::Operator>& operators() const { return m_world.operators; }
  bool requiresApprover(const QString& operatorId) const {
    return m_world.approverRequired.contains(operatorId);
  }
  const QList<FakeUser>& users() const { return m_world.users; }
  FakeDemoIdentities identities() const;
  std::optional<Device> device(const QString& deviceId) const;
  QHash<QString, GwDevice> gatewayView(const QString& operatorId) const {
    return m_world.gateways.value(operatorId);
  }
  FakeJournal& journal() { return m_world.journal; }

  // ---- Sign-in (refusals are ApiException code 16 with the service's error text) ----
  SessionState login(const LoginRequest& request);
  SessionState refresh(const QString& refreshToken);
  void logout(const QString& accessToken);
  FakeTokens::Lookup lookupToken(const QString& accessToken) const;

  // ---- Activation service ----
  varnet::activation::v1::ListPackagesResponse listPackages(
      const FakeActor& actor, const varnet::activation::v1::ListPackagesRequest& request);
  varnet::activation::v1::ListPendingPairingsResponse listPendingPairings(
      const FakeActor& actor, const varnet::activation::v1::ListPendingPairingsRequest& request);
  varnet::activation::v1::ActivateDeviceResponse activateDevice(
      const FakeActor& actor, const varnet::activation::v1::ActivateDeviceRequest& request);
  varnet::activation::v1::ListDevicesResponse listDevices(
      const FakeActor& actor, const varnet::activation::v1::ListDevicesRequest& request);
  Device getDevice(const FakeActor& actor, const varnet::activation::v1::GetDeviceRequest& request);
  varnet::activation::v1::SetPackageResponse setPackage(
      const FakeActor& actor, const varnet::activation::v1::SetPackageRequest& request);
  Device suspendDevice(const FakeActor& actor, const varnet::activation::v1::SuspendDeviceRequest& request);
  Device resumeDevice(const FakeActor& actor, const varnet::activation::v1::ResumeDeviceRequest& request);
  varnet::activation::v1::ReplaceDeviceResponse replaceDevice(
      const FakeActor& actor, const varnet::activation::v1::ReplaceDeviceRequest& request);
  Device revokeDevice(const FakeActor& actor, const varnet::activation::v1::RevokeDeviceRequest& request);
  Proposal removeDevice(const FakeActor& actor, const varnet::activation::v1::RemoveDeviceRequest& request);
  varnet::activation::v1::ListProposalsResponse listProposals(
      const FakeActor& actor, const varnet::activation::v1::ListProposalsRequest& request);
  Proposal decideProposal(const FakeActor& actor,
                          const varnet::activation::v1::DecideProposalRequest& request);
  varnet::activation::v1::ListJournalResponse listJournal(
      const FakeActor& actor, const varnet::activation::v1::ListJournalRequest& request);
  // The start of a device watch: the kept events after fromSeq about the caller's devices, oldest
  // first. What follows arrives through eventEmitted, for the watch to filter by operator.
  QList<DeviceEvent> watchDevices(const FakeActor& actor,
                                  const varnet::activation::v1::WatchDevicesRequest& request);

  // ---- Assurance service (owners only) ----
  varnet::activation::v1::Digest getDigest(const FakeActor& actor,
                                           const varnet::activation::v1::GetDigestRequest& request);
  varnet::activation::v1::Reconciliation runReconciliation(
      const FakeActor& actor, const varnet::activation::v1::RunReconciliationRequest& request);
  varnet::activation::v1::ListReconciliationsResponse listReconciliations(
      const FakeActor& actor, const varnet::activation::v1::ListReconciliationsRequest& request);
  varnet::activation::v1::ChainVerdict verifyJournalChain(
      const FakeActor& actor, const varnet::activation::v1::VerifyJournalChainRequest& request);
  varnet::activation::v1::ListCredentialsResponse listCredentials(
      const FakeActor& actor, const varnet::activation::v1::ListCredentialsRequest& request);
  varnet::activation::v1::Release getRelease(const FakeActor& actor,
                                             const varnet::activation::v1::GetReleaseRequest& request);
  varnet::activation::v1::GatewayView readGateway(const FakeActor& actor,
                                                  const varnet::activation::v1::ReadGatewayRequest& request);
  Proposal freeze(const FakeActor& actor, const varnet::activation::v1::FreezeRequest& request);
  Proposal unfreeze(const FakeActor& actor, const varnet::activation::v1::UnfreezeRequest& request);
  Proposal revokeApplicationCredentials(
      const FakeActor& actor, const varnet::activation::v1::RevokeApplicationCredentialsRequest& request);
  varnet::activation::v1::ListOwnerProposalsResponse listOwnerProposals(
      const FakeActor& actor, const varnet::activation::v1::ListOwnerProposalsRequest& request);
  Proposal decideOwnerProposal(const FakeActor& actor,
                               const varnet::activation::v1::DecideOwnerProposalRequest& request);

 signals:
  void changed();
  void eventEmitted(const varnet::activation::v1::DeviceEvent& event);

 private:
  // One request as the service handles it: who asked, the request's id, when it arrived.
  struct Call {
    FakeActor actor;
    QString requestId;
    QDateTime now;
  };

  // Who may make a request.
  enum class Audience {
    // Anyone signed in to the console, while its application credentials stand.
    Console,
    // The console's operating roles, agent and approver.
    Operator,
    // The owners' roles, auditor and witness, on their own service.
    Owner,
  };

  // The device a write is based on, as the caller last saw it.
  struct BasedOn {
    QString deviceId;
    qint64 expectedVersion = 0;
  };

  // What a write checks before its body runs (see write()).
  struct WriteRules {
    // The request's kind, part of what its idempotency key stands for.
    const char* method = "";
    Audience audience = Audience::Operator;
    // The owners' writes go through a frozen service: unfreezing is one of them.
    bool whileFrozen = false;
    std::optional<BasedOn> basedOn{};
  };

  // One change of a device record, with its traces.
  struct DeviceChange {
    QString action;
    QString event;
    QString reason;
    std::function<void(Device&)> apply;
  };

  // A new device from a pairing code.
  struct NewDevice {
    QString code;
    QString label;
    QString accountId;
    QString base;
    QStringList addons;
    QString replaces;
  };

  struct NewProposal {
    QString action;
    QString subject;
    QString summary;
    FakeProposalAction carriedOut;
    bool owner = false;
    // Journaled with the creation; the summary when empty.
    QString reason{};
  };

  struct Revocation {
    Device device;
    std::optional<Proposal> keyRotation;
  };

  // ---- Shared by every request (fake_store.cpp) ----
  Call admit(const FakeActor& actor, Audience audience);
  void requireWritable() const;
  // The preamble and postamble every write shares; defined in fake_store_write.h.
  template <class Answer, class Request, class Body>
  Answer write(const FakeActor& actor, const Request& request, const WriteRules& rules, Body body);
  void checkBasedOn(const Call& call, const BasedOn& basedOn) const;
  varnet::activation::v1::ResponseMeta responseMeta(const Call& call) const;
  // The caller's device, refused when unknown or another operator's. Valid until the next write.
  const Device& deviceFor(const Call& call, const QString& deviceId) const;
  // Applies the change, raises the version, leaves the push pending and schedules it, journals
  // and emits. Returns the record as changed.
  Device changeDevice(const Call& call, const QString& deviceId, const DeviceChange& change);
  void journal(const Call& call, const QString& action, const QString& subjectType, const QString& subjectId,
               const std::string& before, const std::string& after, const QString& reason);
  void journalDevice(const Call& call, const QString& action, const Device& before, const Device& after,
                     const QString& reason);
  FakePairing* pairingFor(const QString& operatorId, const QString& code);
  void countFailedAttempt(const QString& operatorId, const QString& code);
  void addAnomaly(const QString& kind, const QString& operatorId, const QString& subject,
                  const QString& detail);
  const varnet::activation::v1::Operator* operatorRecord(const QString& operatorId) const;
  QString newId(const char* prefix);
  void notify();

  // ---- Device writes, direct and approved alike (fake_store_devices.cpp) ----
  // The activation as asked, tidied and checked: pairing open, packages known, account not full.
  varnet::activation::v1::ActivateDeviceRequest checkActivation(
      const Call& call, const varnet::activation::v1::ActivateDeviceRequest& request);
  void checkReplacement(const Call& call, const varnet::activation::v1::ReplaceDeviceRequest& request);
  Device pairNewDevice(const Call& call, const NewDevice& spec, const QString& reason);
  // Pairs the new television and revokes the old device, which it replaces.
  std::pair<Device, Revocation> replaceNow(const Call& call,
                                           const varnet::activation::v1::ReplaceDeviceRequest& request,
                                           const QString& reason);
  Revocation revokeNow(const Call& call, const QString& deviceId, varnet::activation::v1::RevokeReason reason,
                       const QString& reference, const QString& replacedBy);
  Device removeNow(const Call& call, const varnet::activation::v1::RemoveDeviceRequest& request,
                   const QString& reason);

  // ---- Proposals (fake_store_proposals.cpp) ----
  Proposal openProposal(const Call& call, const NewProposal& proposal);
  // Looked up afresh on every use: carrying a proposal out may add to the list it is in.
  Proposal* findProposal(bool owner, const std::string& proposalId);
  Proposal decide(const Call& call, bool owner, const std::string& proposalId, bool approve,
                  const QString& reason);
  // The write the proposal stands for, as the approver; the device it produced, if any.
  std::optional<Device> carryOut(const Call& call, const Proposal& proposal);
  template <class Request>
  Proposal ownerAction(const FakeActor& actor, const Request& request, const char* method,
                       FakeProposalAction::Kind kind);

  // ---- Assurance (fake_store_assurance.cpp) ----
  QList<varnet::activation::v1::Difference> differences(const QString& operatorId) const;
  varnet::activation::v1::Counts serviceCounts(const QString& operatorId) const;
  varnet::activation::v1::Counts gatewayCounts(const QString& operatorId) const;
  varnet::activation::v1::ChainVerdict chainVerdict(const Call& call, qint64 fromSeq,
                                                    const QString& expected) const;

  // ---- The clock's work (fake_store_clock.cpp) ----
  // What the gateway reports: codes still open and those completed within the hour.
  QList<varnet::activation::v1::PendingPairing> shownPairings(const QString& operatorId,
                                                              const QDateTime& at) const;
  void syncNow(const QString& deviceId);
  void expireProposals();
  void refreshPairings();
  void reportActivity();
  // The agent asks now and then to remove a suspended or dormant device, for an approver to decide.
  void proposeNowAndThen();
  void armTimer();
  void scheduleFirstPairings();

  FakeStoreOptions m_options;
  QRandomGenerator m_random;
  FakeWorld m_world;
  bool m_historyPending = false;
  FakeTokens m_tokens;
  FakeIdempotency m_idempotency;
  bool m_gatewayOffline = false;
  // operator id -> the pairing list as last read from its gateway, served while it is offline
  QHash<QString, QList<varnet::activation::v1::PendingPairing>> m_stalePairings;
  QList<std::pair<QDateTime, QString>> m_dueSyncs;
  QHash<QString, QDateTime> m_nextPairingAt;
  QDateTime m_startedAt;
  QDateTime m_nextActivityAt;
  QDateTime m_nextProposalAt;
  qint64 m_eventSeq = 0;
  QList<DeviceEvent> m_events;
  QTimer m_timer;
};
