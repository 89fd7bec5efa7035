#include "main/module_backend.h"

#include <exception>
#include <utility>

#include <QCoro/QCoroSignal>
#include <QPointer>

#include "api/activation_api.h"
#include "api/assurance_api.h"
#include "api/device_watch.h"
#include "api/live_backend_module.h"
#include "core/api_exception.h"
#include "core/auth_api.h"
#include "update/off_thread.h"

namespace pb = varnet::activation::v1;

namespace {

// The service interfaces of the stand-in: each call waits for the module's backend and hands itself
// on to it. Awaited calls are named locals (see ARCHITECTURE.md, the compiler traps).
class ModuleActivationApi final : public ActivationApi {
 public:
  explicit ModuleActivationApi(ModuleBackend* owner) : m_owner(owner) {}

  QCoro::Task<QList<Package>> listPackages() override {
    ActivationApi* api = co_await live(m_owner);
    auto call = api->listPackages();
    co_return co_await call;
  }
  QCoro::Task<pb::ListPendingPairingsResponse> listPendingPairings() override {
    ActivationApi* api = co_await live(m_owner);
    auto call = api->listPendingPairings();
    co_return co_await call;
  }
  QCoro::Task<pb::ActivateDeviceResponse> activateDevice(ActivateDeviceArgs args) override {
    ActivationApi* api = co_await live(m_owner);
    auto call = api->activateDevice(std::move(args));
    co_return co_await call;
  }
  QCoro::Task<pb::ListDevicesResponse> listDevices(QString pageToken, QList<DeviceStatus> statusFilter,
                                                   QString accountId) override {
    ActivationApi* api = co_await live(m_owner);
    auto call = api->listDevices(std::move(pageToken), std::move(statusFilter), std::move(accountId));
    co_return co_await call;
  }
  QCoro::Task<Device> getDevice(QString deviceId) override {
    ActivationApi* api = co_await live(m_owner);
    auto call = api->getDevice(std::move(deviceId));
    co_return co_await call;
  }
  QCoro::Task<pb::SetPackageResponse> setPackage(SetPackageArgs args) override {
    ActivationApi* api = co_await live(m_owner);
    auto call = api->setPackage(std::move(args));
    co_return co_await call;
  }
  QCoro::Task<Device> suspendDevice(DeviceWriteArgs args) override {
    ActivationApi* api = co_await live(m_owner);
    auto call = api->suspendDevice(std::move(args));
    co_return co_await call;
  }
  QCoro::Task<Device> resumeDevice(DeviceWriteArgs args) override {
    ActivationApi* api = co_await live(m_owner);
    auto call = api->resumeDevice(std::move(args));
    co_return co_await call;
  }
  QCoro::Task<pb::ReplaceDeviceResponse> replaceDevice(ReplaceDeviceArgs args) override {
    ActivationApi* api = co_await live(m_owner);
    auto call = api->replaceDevice(std::move(args));
    co_return co_await call;
  }
  QCoro::Task<Device> revokeDevice(RevokeDeviceArgs args) override {
    ActivationApi* api = co_await live(m_owner);
    auto call = api->revokeDevice(std::move(args));
    co_return co_await call;
  }
  QCoro::Task<Proposal> removeDevice(DeviceWriteArgs args) override {
    ActivationApi* api = co_await live(m_owner);
    auto call = api->removeDevice(std::move(args));
    co_return co_await call;
  }
  QCoro::Task<pb::ListJournalResponse> listJournal(QString subjectId, QString pageToken) override {
    ActivationApi* api = co_await live(m_owner);
    auto call = api->listJournal(std::move(subjectId), std::move(pageToken));
    co_return co_await call;
  }
  QCoro::Task<pb::ListProposalsResponse> listProposals(QList<ProposalState> stateFilter) override {
    ActivationApi* api = co_await live(m_owner);
    auto call = api->listProposals(std::move(stateFilter));
    co_return co_await call;
  }
  QCoro::Task<Proposal> decideProposal(QString proposalId, bool approve, QString reason) override {
    ActivationApi* api = co_await live(m_owner);
    auto call = api->decideProposal(std::move(proposalId), approve, std::move(reason));
    co_return co_await call;
  }

  // Once the module is open, its own watch; before, one that opens the module's watch when the
  // module is there and hands on what it reports, or fails as every call does.
  std::unique_ptr<DeviceWatch> watchDevices(qint64 fromSeq) override {
    if (Backend* backend = m_owner->loaded()) return backend->activation()->watchDevices(fromSeq);
    auto watch = std::make_unique<DeviceWatch>();
    relayWatch(m_owner, watch.get(), fromSeq);
    return watch;
  }

 private:
  static QCoro::Task<ActivationApi*> live(QPointer<ModuleBackend> owner) {
    Backend* backend = co_await owner->ready();
    co_return backend->activation();
  }

  static QCoro::Task<> relayWatch(QPointer<ModuleBackend> owner, QPointer<DeviceWatch> watch,
                                  qint64 fromSeq) {
    Backend* backend = nullptr;
    try {
      backend = co_await owner->ready();
    } catch (const ApiException& failure) {
      if (watch) watch->fail(failure);
      co_return;
    }
    if (!watch || !watch->isActive()) co_return;
    // The module's watch lives as long as the one handed out, and ends when it is cancelled.
    DeviceWatch* inner = backend->activation()->watchDevices(fromSeq).release();
    inner->setParent(watch);
    DeviceWatch* outer = watch;
    QObject::connect(inner, &DeviceWatch::opened, outer, &DeviceWatch::confirm);
    QObject::connect(inner, &DeviceWatch::received, outer,
                     [outer](const pb::DeviceEvent& event, qint64 count) {
                       std::vector<DeviceWatch::Item> items;
                       items.emplace_back(DeviceWatch::Event(event, count));
                       outer->handOver(std::move(items));
                     });
    QObject::connect(inner, &DeviceWatch::failed, outer, &DeviceWatch::fail);
    QObject::connect(inner, &DeviceWatch::completed, outer, &DeviceWatch::complete);
    outer->setCanceller([inner = QPointer<DeviceWatch>(inner)] {
      if (inner) inner->cancel();
    });
  }

  ModuleBackend* m_owner;
};

class ModuleAssuranceApi final : public AssuranceApi {
 public:
  explicit ModuleAssuranceApi(ModuleBackend* owner) : m_owner(owner) {}

  QCoro::Task<pb::Digest> getDigest(QString date) override {
    AssuranceApi* api = co_await live(m_owner);
    auto call = api->getDigest(std::move(date));
    co_return co_await call;
  }
  QCoro::Task<pb::Reconciliation> runReconciliation(bool proposeRepair) override {
    AssuranceApi* api = co_await live(m_owner);
    auto call = api->runReconciliation(proposeRepair);
    co_return co_await call;
  }
  QCoro::Task<pb::ListReconciliationsResponse> listReconciliations() override {
    AssuranceApi* api = co_await live(m_owner);
    auto call = api->listReconciliations();
    co_return co_await call;
  }
  QCoro::Task<pb::ChainVerdict> verifyJournalChain(QString expectedHash, qint64 fromSeq) override {
    AssuranceApi* api = co_await live(m_owner);
    auto call = api->verifyJournalChain(std::move(expectedHash), fromSeq);
    co_return co_await call;
  }
  QCoro::Task<pb::ListCredentialsResponse> listCredentials(bool includeRevoked) override {
    AssuranceApi* api = co_await live(m_owner);
    auto call = api->listCredentials(includeRevoked);
    co_return co_await call;
  }
  QCoro::Task<pb::Release> getRelease() override {
    AssuranceApi* api = co_await live(m_owner);
    auto call = api->getRelease();
    co_return co_await call;
  }
  QCoro::Task<pb::GatewayView> readGateway() override {
    AssuranceApi* api = co_await live(m_owner);
    auto call = api->readGateway();
    co_return co_await call;
  }
  QCoro::Task<Proposal> freeze(QString reason) override {
    AssuranceApi* api = co_await live(m_owner);
    auto call = api->freeze(std::move(reason));
    co_return co_await call;
  }
  QCoro::Task<Proposal> unfreeze(QString reason) override {
    AssuranceApi* api = co_await live(m_owner);
    auto call = api->unfreeze(std::move(reason));
    co_return co_await call;
  }
  QCoro::Task<Proposal> revokeApplicationCredentials(QString reason) override {
    AssuranceApi* api = co_await live(m_owner);
    auto call = api->revokeApplicationCredentials(std::move(reason));
    co_return co_await call;
  }
  QCoro::Task<QList<Proposal>> listOwnerProposals() override {
    AssuranceApi* api = co_await live(m_owner);
    auto call = api->listOwnerProposals();
    co_return co_await call;
  }
  QCoro::Task<Proposal> decideOwnerProposal(QString proposalId, bool approve, QString reason) override {
    AssuranceApi* api = co_await live(m_owner);
    auto call = api->decideOwnerProposal(std::move(proposalId), approve, std::move(reason));
    co_return co_await call;
  }

 private:
  static QCoro::Task<AssuranceApi*> live(QPointer<ModuleBackend> owner) {
    Backend* backend = co_await owner->ready();
    co_return backend->assurance();
  }

  ModuleBackend* m_owner;
};

class ModuleAuthApi final : public AuthApi {
 public:
  explicit ModuleAuthApi(ModuleBackend* owner) : m_owner(owner) {}

  QCoro::Task<SessionState> login(LoginRequest request) override {
    AuthApi* api = co_await live(m_owner);
    auto call = api->login(std::move(request));
    co_return co_await call;
  }
  QCoro::Task<SessionState> refresh(SessionState state) override {
    AuthApi* api = co_await live(m_owner);
    auto call = api->refresh(std::move(state));
    co_return co_await call;
  }
  QCoro::Task<void> logout(SessionState state) override {
    AuthApi* api = co_await live(m_owner);
    auto call = api->logout(std::move(state));
    co_await call;
  }

 private:
  static QCoro::Task<AuthApi*> live(QPointer<ModuleBackend> owner) {
    Backend* backend = co_await owner->ready();
    co_return backend->auth();
  }

  ModuleBackend* m_owner;
};

}  // namespace

ModuleBackend::ModuleBackend(Session* session, QByteArray authorityPem, Opener opener, QObject* parent)
    : QObject(parent),
      m_session(session),
      m_authorityPem(std::move(authorityPem)),
      m_opener(std::move(opener)),
      m_activation(std::make_unique<ModuleActivationApi>(this)),
      m_assurance(std::make_unique<ModuleAssuranceApi>(this)),
      m_auth(std::make_unique<ModuleAuthApi>(this)) {}

ModuleBackend::~ModuleBackend() = default;

// Once the module is open, its own clients: a call then costs what it costs in the module. A
// caller that kept a forwarding client from before still reaches the same ones through it.
ActivationApi* ModuleBackend::activation() {
  return m_loaded ? m_loaded->activation() : m_activation.get();
}

AssuranceApi* ModuleBackend::assurance() {
  return m_loaded ? m_loaded->assurance() : m_assurance.get();
}

AuthApi* ModuleBackend::auth() {
  return m_loaded ? m_loaded->auth() : m_auth.get();
}

void ModuleBackend::start() {
  if (std::exchange(m_started, true)) return;
  open();
}

QCoro::Task<Backend*> ModuleBackend::ready() {
  QPointer<ModuleBackend> self(this);
  start();
  if (!m_settled) {
    co_await qCoro(this, &ModuleBackend::settled);
    if (!self) {
      throw ApiException(ApiException::kUnavailable,
                         QStringLiteral("The console closed before it could reach the service."));
    }
  }
  if (!m_loaded) {
    throw ApiException(ApiException::kUnavailable,
                       QStringLiteral("The console cannot reach the service: %1.").arg(m_problem));
  }
  co_return m_loaded.get();
}

ModuleFile::Opened ModuleBackend::openFromFixedPath() {
  QString problem;
  const std::optional<QString> path =
      ModuleFile::besideOwnLibrary(QLatin1String(LiveBackendModule::kFileName), &problem);
  if (!path) return ModuleFile::Opened{.path = {}, .problem = problem};
  return ModuleFile::open(*path, LiveBackendModule::kCreateSymbol, QStringLiteral("the live service module"));
}

QCoro::Task<> ModuleBackend::open() {
  QPointer<ModuleBackend> self(this);
  Opener opener = m_opener;
  ModuleFile::Opened opened;
  try {
    opened = co_await offThread(opener);
  } catch (const std::exception& failure) {
    opened.problem = QStringLiteral("the live service module could not be opened (%1)")
                         .arg(QString::fromLocal8Bit(failure.what()));
  }
  // A module opened for a stand-in that went meanwhile stays open unused: it may not be closed
  // once its initializers ran.
  if (!self) co_return;
  settle(opened);
}

void ModuleBackend::settle(const ModuleFile::Opened& opened) {
  if (opened.entry) {
    const auto create = reinterpret_cast<LiveBackendModule::Create>(opened.entry);
    m_loaded.reset(create(LiveBackendModule::kAbi, m_session, m_authorityPem));
    if (!m_loaded) {
      m_problem = QStringLiteral("the live service module %1 belongs to another version of the program")
                      .arg(opened.path);
      ModuleFile::close(opened.handle);
    }
  } else {
    m_problem =
        opened.problem.isEmpty() ? QStringLiteral("the live service module was not opened") : opened.problem;
  }
  if (!m_problem.isEmpty()) qWarning("Orvel cannot reach the service: %s", qUtf8Printable(m_problem));
  m_settled = true;
  emit settled();
}
