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

// A call of the stand-in: waits for the module's backend, then makes the same call on the client
// that pick chooses of it and hands its answer (or its failure) on. The arguments live in this
// coroutine's frame until the module's call has them. Awaited calls are named locals (see
// ARCHITECTURE.md, the compiler traps).
template <typename Api, typename Result, typename... Params, typename... Args>
QCoro::Task<Result> forward(QPointer<ModuleBackend> owner, Api* (Backend::*pick)(),
                            QCoro::Task<Result> (Api::*method)(Params...), Args... args) {
  // Thrown inside the coroutine, so the caller meets it when awaiting the task, just like a
  // failure of the service itself.
  if (!owner) {
    throw ApiException(ApiException::kUnavailable,
                       QStringLiteral("The console closed before it could reach the service."));
  }
  // The owner is used only up to here. After the wait it may be gone, and ready then throws
  // instead of handing back a backend, so the lines below need no check of their own.
  auto ready = owner->ready();
  Backend* backend = co_await ready;
  Api* api = (backend->*pick)();
  auto call = (api->*method)(std::move(args)...);
  co_return co_await call;
}

// The service interfaces of the stand-in: each call waits for the module's backend and hands itself
// on to it.
class ModuleActivationApi final : public ActivationApi {
 public:
  // The owner makes this client with itself as the argument and holds it. Each call turns the
  // plain pointer into a QPointer, because the coroutine can outlast both the client and the
  // owner.
  explicit ModuleActivationApi(ModuleBackend* owner) : m_owner(owner) {}

  QCoro::Task<QList<Package>> listPackages() override {
    return forward(m_owner, &Backend::activation, &ActivationApi::listPackages);
  }
  QCoro::Task<pb::ListPendingPairingsResponse> listPendingPairings() override {
    return forward(m_owner, &Backend::activation, &ActivationApi::listPendingPairings);
  }
  QCoro::Task<pb::ActivateDeviceResponse> activateDevice(ActivateDeviceArgs args) override {
    return forward(m_owner, &Backend::activation, &ActivationApi::activateDevice, std::move(args));
  }
  QCoro::Task<pb::ListDevicesResponse> listDevices(QString pageToken, QList<DeviceStatus> statusFilter,
                                                   QString accountId) override {
    return forward(m_owner, &Backend::activation, &ActivationApi::listDevices, std::move(pageToken),
                   std::move(statusFilter), std::move(accountId));
  }
  QCoro::Task<Device> getDevice(QString deviceId) override {
    return forward(m_owner, &Backend::activation, &ActivationApi::getDevice, std::move(deviceId));
  }
  QCoro::Task<pb::SetPackageResponse> setPackage(SetPackageArgs args) override {
    return forward(m_owner, &Backend::activation, &ActivationApi::setPackage, std::move(args));
  }
  QCoro::Task<Device> suspendDevice(DeviceWriteArgs args) override {
    return forward(m_owner, &Backend::activation, &ActivationApi::suspendDevice, std::move(args));
  }
  QCoro::Task<Device> resumeDevice(DeviceWriteArgs args) override {
    return forward(m_owner, &Backend::activation, &ActivationApi::resumeDevice, std::move(args));
  }
  QCoro::Task<pb::ReplaceDeviceResponse> replaceDevice(ReplaceDeviceArgs args) override {
    return forward(m_owner, &Backend::activation, &ActivationApi::replaceDevice, std::move(args));
  }
  QCoro::Task<Device> revokeDevice(RevokeDeviceArgs args) override {
    return forward(m_owner, &Backend::activation, &ActivationApi::revokeDevice, std::move(args));
  }
  QCoro::Task<Proposal> removeDevice(DeviceWriteArgs args) override {
    return forward(m_owner, &Backend::activation, &ActivationApi::removeDevice, std::move(args));
  }
  QCoro::Task<pb::ListJournalResponse> listJournal(QString subjectId, QString pageToken) override {
    return forward(m_owner, &Backend::activation, &ActivationApi::listJournal, std::move(subjectId),
                   std::move(pageToken));
  }
  QCoro::Task<pb::ListProposalsResponse> listProposals(QList<ProposalState> stateFilter) override {
    return forward(m_owner, &Backend::activation, &ActivationApi::listProposals, std::move(stateFilter));
  }
  QCoro::Task<Proposal> decideProposal(QString proposalId, bool approve, QString reason) override {
    return forward(m_owner, &Backend::activation, &ActivationApi::decideProposal, std::move(proposalId),
                   approve, std::move(reason));
  }

  // Once the module is open, its own watch; before, one that opens the module's watch when the
  // module is there and hands on what it reports, or fails as every call does.
  std::unique_ptr<DeviceWatch> watchDevices(qint64 fromSeq) override {
    // An open module needs no relay, so the caller gets the module's watch directly and its events
    // take no detour.
    if (Backend* backend = m_owner->loaded()) return backend->activation()->watchDevices(fromSeq);
    auto watch = std::make_unique<DeviceWatch>();
    // The task is dropped on purpose of returning the watch at once; the relay carries on by
    // itself and fills the watch once the module is there.
    relayWatch(m_owner, watch.get(), fromSeq);
    return watch;
  }

 private:
  // Joins the watch already handed out to one opened later in the module. The caller owns the
  // outer watch and may delete it during the wait, hence the guarded pointer, which is tested
  // again after each way out of the wait.
  static QCoro::Task<> relayWatch(QPointer<ModuleBackend> owner, QPointer<DeviceWatch> watch,
                                  qint64 fromSeq) {
    Backend* backend = nullptr;
    try {
      backend = co_await owner->ready();
    } catch (const ApiException& failure) {
      if (watch) watch->fail(failure);
      co_return;
    }
    // A watch that was deleted or ended during the wait must not open one in the module. No
    // canceller is set until the end of this function, so this test is what makes an early cancel
    // count.
    if (!watch || !watch->isActive()) co_return;
    // The module's watch lives as long as the one handed out, and ends when it is cancelled.
    DeviceWatch* inner = backend->activation()->watchDevices(fromSeq).release();
    // release gave up the ownership, and the parent takes it over: deleting the outer watch
    // deletes this one too.
    inner->setParent(watch);
    DeviceWatch* outer = watch;
    QObject::connect(inner, &DeviceWatch::opened, outer, &DeviceWatch::confirm);
    // The module reports one event at a time while handOver takes a list, so each event travels as
    // a list of one. An event received with count 3 becomes a single item holding that event and
    // the 3.
    QObject::connect(inner, &DeviceWatch::received, outer,
                     [outer](const pb::DeviceEvent& event, qint64 count) {
                       std::vector<DeviceWatch::Item> items;
                       items.emplace_back(DeviceWatch::Event(event, count));
                       outer->handOver(std::move(items));
                     });
    QObject::connect(inner, &DeviceWatch::failed, outer, &DeviceWatch::fail);
    QObject::connect(inner, &DeviceWatch::completed, outer, &DeviceWatch::complete);
    // From here on a cancel of the outer watch reaches the module's watch. The guard covers a
    // cancel that comes when the inner one has already been deleted.
    outer->setCanceller([inner = QPointer<DeviceWatch>(inner)] {
      if (inner) inner->cancel();
    });
  }

  ModuleBackend* m_owner;
};

// Forwards in the same way as the activation client, with Backend::assurance as the pick. A new
// method of the interface needs only its own forward line, with the arguments in the order of the
// declaration.
class ModuleAssuranceApi final : public AssuranceApi {
 public:
  explicit ModuleAssuranceApi(ModuleBackend* owner) : m_owner(owner) {}

  QCoro::Task<pb::Digest> getDigest(QString date) override {
    return forward(m_owner, &Backend::assurance, &AssuranceApi::getDigest, std::move(date));
  }
  QCoro::Task<pb::Reconciliation> runReconciliation(bool proposeRepair) override {
    return forward(m_owner, &Backend::assurance, &AssuranceApi::runReconciliation, proposeRepair);
  }
  QCoro::Task<pb::ListReconciliationsResponse> listReconciliations() override {
    return forward(m_owner, &Backend::assurance, &AssuranceApi::listReconciliations);
  }
  QCoro::Task<pb::ChainVerdict> verifyJournalChain(QString expectedHash, qint64 fromSeq) override {
    return forward(m_owner, &Backend::assurance, &AssuranceApi::verifyJournalChain, std::move(expectedHash),
                   fromSeq);
  }
  QCoro::Task<pb::ListCredentialsResponse> listCredentials(bool includeRevoked) override {
    return forward(m_owner, &Backend::assurance, &AssuranceApi::listCredentials, includeRevoked);
  }
  QCoro::Task<pb::Release> getRelease() override {
    return forward(m_owner, &Backend::assurance, &AssuranceApi::getRelease);
  }
  QCoro::Task<pb::GatewayView> readGateway() override {
    return forward(m_owner, &Backend::assurance, &AssuranceApi::readGateway);
  }
  QCoro::Task<Proposal> freeze(QString reason) override {
    return forward(m_owner, &Backend::assurance, &AssuranceApi::freeze, std::move(reason));
  }
  QCoro::Task<Proposal> unfreeze(QString reason) override {
    return forward(m_owner, &Backend::assurance, &AssuranceApi::unfreeze, std::move(reason));
  }
  QCoro::Task<Proposal> revokeApplicationCredentials(QString reason) override {
    return forward(m_owner, &Backend::assurance, &AssuranceApi::revokeApplicationCredentials,
                   std::move(reason));
  }
  QCoro::Task<QList<Proposal>> listOwnerProposals() override {
    return forward(m_owner, &Backend::assurance, &AssuranceApi::listOwnerProposals);
  }
  QCoro::Task<Proposal> decideOwnerProposal(QString proposalId, bool approve, QString reason) override {
    return forward(m_owner, &Backend::assurance, &AssuranceApi::decideOwnerProposal, std::move(proposalId),
                   approve, std::move(reason));
  }

 private:
  ModuleBackend* m_owner;
};

// The program's runtime gives this client to the session before the module is started. A sign-in
// made that early is not refused: it starts the opening through ready, waits for it and then goes
// on to the module.
class ModuleAuthApi final : public AuthApi {
 public:
  explicit ModuleAuthApi(ModuleBackend* owner) : m_owner(owner) {}

  QCoro::Task<SessionState> login(LoginRequest request) override {
    return forward(m_owner, &Backend::auth, &AuthApi::login, std::move(request));
  }
  QCoro::Task<SessionState> refresh(SessionState state) override {
    return forward(m_owner, &Backend::auth, &AuthApi::refresh, std::move(state));
  }
  QCoro::Task<void> logout(SessionState state) override {
    return forward(m_owner, &Backend::auth, &AuthApi::logout, std::move(state));
  }

 private:
  ModuleBackend* m_owner;
};

}  // namespace

// Nothing is opened here. The forwarding clients get a pointer to an object still under
// construction, which is fine because they only store it.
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
  // Both the work after the first frame and the first forwarded call come through here, in either
  // order; the flag lets only the first one open the module. It is never reset, so a failed
  // opening is not tried again.
  if (std::exchange(m_started, true)) return;
  open();
}

// Gives the module's backend or throws, and never returns null. Before the outcome is known it
// waits for settled; afterwards it answers without waiting, with the backend or with the same
// failure each time.
QCoro::Task<Backend*> ModuleBackend::ready() {
  QPointer<ModuleBackend> self(this);
  start();
  if (!m_settled) {
    // The signal is awaited only while m_settled is false: it is emitted once, and a caller that
    // came later would wait for ever.
    co_await qCoro(this, &ModuleBackend::settled);
    // The object may have been deleted during the wait, so self is tested before any member is
    // read again.
    if (!self) {
      throw ApiException(ApiException::kUnavailable,
                         QStringLiteral("The console closed before it could reach the service."));
    }
  }
  // Settled without a backend means the opening failed. With the fallback text of settle, the
  // message reads "The console cannot reach the service: the live service module was not opened."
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
  // A copy in the coroutine's frame, because the member goes with the object while the work on the
  // other thread may still be running.
  Opener opener = m_opener;
  ModuleFile::Opened opened;
  try {
    // An exception must become a problem text here. If it left the coroutine, settle would not run
    // and the calls waiting in ready would never resume.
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

// Turns the result of the opening into exactly one of two states: m_loaded set, or m_problem
// filled. Both are read by ready, and m_loaded also switches the client getters over to the
// module.
void ModuleBackend::settle(const ModuleFile::Opened& opened) {
  if (opened.entry) {
    const auto create = reinterpret_cast<LiveBackendModule::Create>(opened.entry);
    // The module is told which interface version this program was built with, and a null answer is
    // taken as its refusal. An object it does return belongs to m_loaded.
    m_loaded.reset(create(LiveBackendModule::kAbi, m_session, m_authorityPem));
    if (!m_loaded) {
      m_problem = QStringLiteral("the live service module %1 belongs to another version of the program")
                      .arg(opened.path);
      ModuleFile::close(opened.handle);
    }
  } else {
    // An opener may fail without giving a reason. The general text keeps m_problem from staying
    // empty, which would suppress the warning below and leave a gap in the callers' message.
    m_problem =
        opened.problem.isEmpty() ? QStringLiteral("the live service module was not opened") : opened.problem;
  }
  if (!m_problem.isEmpty()) qWarning("Orvel cannot reach the service: %s", qUtf8Printable(m_problem));
  // Comes after the outcome is stored and before the signal: a call resumed by settled reads
  // m_loaded and m_problem at once, and one made from then on must see that there is nothing left
  // to wait for.
  m_settled = true;
  emit settled();
}
