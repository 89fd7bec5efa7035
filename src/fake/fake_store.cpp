#include "fake/fake_store.h"

#include <algorithm>
#include <set>

#include <QRegularExpression>

#include <google/protobuf/util/json_util.h>

#include "core/api_exception.h"
#include "core/roles.h"
#include "fake/fake_gateway_admin.h"
#include "fake/fake_seed.h"

namespace pb = varnet::activation::v1;

namespace {

const char kIdAlphabet[] = "0123456789abcdefghjkmnpqrstvwxyz";

QString q(const std::string& text) {
  return QString::fromStdString(text);
}
std::string s(const QString& text) {
  return text.toStdString();
}

bool isFinal(pb::DeviceStatus status) {
  return status == pb::DEVICE_STATUS_REMOVED || status == pb::DEVICE_STATUS_REVOKED;
}

QString statusWord(pb::DeviceStatus status) {
  return q(pb::DeviceStatus_Name(status)).mid(int(qstrlen("DEVICE_STATUS_"))).toLower();
}

QString stateWord(pb::ProposalState state) {
  return q(pb::ProposalState_Name(state)).mid(int(qstrlen("PROPOSAL_STATE_"))).toLower();
}

QStringList addonsOf(const pb::Device& device) {
  QStringList out;
  for (const auto& a : device.addons()) out.append(q(a));
  return out;
}

QString packageSet(const QString& base, const QStringList& addons) {
  QString out = base;
  for (const QString& a : addons) out += QStringLiteral(" +") + a;
  return out;
}

[[noreturn]] void refuse(int code, const QString& message,
                         pb::ErrorReason reason = pb::ERROR_REASON_UNSPECIFIED,
                         std::optional<pb::Device> current = std::nullopt) {
  throw ApiException(code, message, reason, 0, std::move(current));
}

constexpr int kInvalidArgument = 3;
constexpr int kOutOfRange = 11;

bool isSixDigits(const QString& code) {
  static const QRegularExpression pattern(QStringLiteral("^\\d{6}$"));
  return pattern.match(code).hasMatch();
}

QString pageToken(int offset) {
  return QString::fromLatin1(QByteArray("o:" + QByteArray::number(offset))
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

int pageOffset(const std::string& token) {
  if (token.empty()) return 0;
  const QByteArray raw =
      QByteArray::fromBase64(QByteArray::fromStdString(token), QByteArray::Base64UrlEncoding);
  bool ok = false;
  const int offset = raw.startsWith("o:") ? raw.mid(2).toInt(&ok) : -1;
  if (!ok || offset < 0) refuse(kInvalidArgument, QStringLiteral("page token is not valid"));
  return offset;
}

int pageSize(int asked, int fallback, int most) {
  return asked <= 0 ? fallback : std::min(asked, most);
}

}  // namespace

struct FakeStore::Call {
  FakeActor actor;
  QString requestId;
  QDateTime now;
};

FakeStore::FakeStore(QObject* parent) : FakeStore(FakeStoreOptions{}, parent) {}

FakeStore::FakeStore(FakeStoreOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_random(m_options.seed) {
  if (!m_options.clock) m_options.clock = [] { return QDateTime::currentDateTimeUtc(); };
  m_startedAt = now();
  FakeSeed::fill(m_world, m_startedAt, m_random);
  for (const pb::Operator& op : m_world.operators)
    m_nextPairingAt.insert(q(op.id()), m_startedAt.addSecs(m_random.bounded(40, 90)));
  m_nextActivityAt = m_startedAt.addSecs(15);
  m_timer.setSingleShot(true);
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, &FakeStore::tick);
  armTimer();
}

FakeStore::~FakeStore() = default;

FakeStore::Timestamp FakeStore::ts(const QDateTime& time) {
  Timestamp out;
  const qint64 ms = time.toMSecsSinceEpoch();
  out.set_seconds(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  out.set_nanos(int((ms - out.seconds() * 1000) * 1000000));
  return out;
}

QDateTime FakeStore::fromTs(const Timestamp& ts) {
  return QDateTime::fromMSecsSinceEpoch(ts.seconds() * 1000 + ts.nanos() / 1000000, Qt::UTC);
}

std::string FakeStore::deviceJson(const Device& device) {
  std::string out;
  google::protobuf::util::JsonPrintOptions options;
  options.add_whitespace = false;
  (void)google::protobuf::util::MessageToJsonString(device, &out, options);
  return out;
}

QDateTime FakeStore::now() const {
  return m_options.clock();
}

// ---------------------------------------------------------------------------------------------
// Machinery: syncs, events, ticks

void FakeStore::setGatewayOffline(bool offline) {
  if (offline && !m_gatewayOffline) {
    // What the gateways last answered is all the service can show until they are back.
    m_stalePairings.clear();
    for (const pb::Operator& op : m_world.operators)
      m_stalePairings.insert(q(op.id()), shownPairings(q(op.id()), now()));
  }
  m_gatewayOffline = offline;
  if (!offline) {
    QStringList pending;
    for (const Device& d : std::as_const(m_world.devices))
      if (d.push().state() == pb::PUSH_STATE_PENDING && !isFinal(d.status())) pending.append(q(d.id()));
    std::sort(pending.begin(), pending.end());
    for (const QString& id : pending) scheduleSync(id);
  }
  notify();
}

void FakeStore::scheduleSync(const QString& deviceId) {
  m_dueSyncs.append({now().addMSecs(m_options.syncDelay.count()), deviceId});
  armTimer();
}

void FakeStore::syncNow(const QString& deviceId) {
  const auto it = m_world.devices.find(deviceId);
  if (it == m_world.devices.end() || it->push().state() != pb::PUSH_STATE_PENDING) return;
  Device& device = *it;
  const QString operatorId = q(device.operator_id());
  if (m_gatewayOffline) {
    const pb::Operator* op = operatorRecord(operatorId);
    device.mutable_push()->set_attempts(device.push().attempts() + 1);
    device.mutable_push()->set_last_error("dial tcp " + (op ? op->gateway_address() : std::string()) +
                                          ": connection refused");
    emitEvent(QStringLiteral("push.retry"), device);
    return;
  }
  pb::Push push;
  push.set_attempts(device.push().attempts() + 1);
  push.set_state(pb::PUSH_STATE_SYNCED);
  *push.mutable_last_pushed_at() = ts(now());
  *device.mutable_push() = push;
  m_world.gateways[operatorId].insert(deviceId, GwDevice{.basePackage = q(device.base_package()),
                                                         .addons = addonsOf(device),
                                                         .status = device.status()});
  emitEvent(QStringLiteral("push.synced"), device);
}

void FakeStore::emitEvent(const QString& kind, const Device& device) {
  ++m_eventSeq;
  DeviceEvent event;
  event.set_seq(m_eventSeq);
  event.set_kind(s(kind));
  *event.mutable_device() = device;
  *event.mutable_at() = ts(now());
  if (m_events.size() >= kEventHistoryLimit) m_events.removeFirst();
  m_events.append(event);
  emit eventEmitted(event);
  notify();
}

QList<FakeStore::DeviceEvent> FakeStore::watchDevices(const FakeActor& actor,
                                                      const pb::WatchDevicesRequest& request) {
  const Call call = begin(actor);
  requireConsoleCredentials(call);
  QList<DeviceEvent> out;
  for (const DeviceEvent& e : std::as_const(m_events))
    if (e.seq() > request.from_seq() && q(e.device().operator_id()) == call.actor.operatorId) out.append(e);
  return out;
}

void FakeStore::tick() {
  const QDateTime at = now();
  // Syncs run in the order they fell due; a sync never schedules another, so the list is stable.
  std::stable_sort(m_dueSyncs.begin(), m_dueSyncs.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  while (!m_dueSyncs.isEmpty() && m_dueSyncs.constFirst().first <= at) syncNow(m_dueSyncs.takeFirst().second);
  expireProposals();
  if (m_options.simulateActivity && !m_gatewayOffline) {
    refreshPairings();
    reportActivity();
  }
  armTimer();
}

void FakeStore::armTimer() {
  if (!m_options.autoTick) return;
  qint64 wait = 1000;
  for (const auto& [due, id] : std::as_const(m_dueSyncs)) wait = std::min(wait, now().msecsTo(due));
  m_timer.start(int(std::max<qint64>(wait, 0)));
}

void FakeStore::notify() {
  emit changed();
}

void FakeStore::expireProposals() {
  const QDateTime at = now();
  bool any = false;
  for (QList<Proposal>* list : {&m_world.proposals, &m_world.ownerProposals}) {
    for (Proposal& p : *list) {
      if (p.state() != pb::PROPOSAL_STATE_PROPOSED || fromTs(p.expires_at()) > at) continue;
      p.set_state(pb::PROPOSAL_STATE_EXPIRED);
      const Call call{.actor = FakeActor{.operatorId = q(p.operator_id()),
                                         .subject = QStringLiteral("system"),
                                         .role = {},
                                         .remoteAddr = QStringLiteral("127.0.0.1")},
                      .requestId = newId("req_"),
                      .now = at};
      journal(call, QStringLiteral("proposal.expire"), QStringLiteral("proposal"), q(p.id()), {}, {},
              QStringLiteral("not decided within 24 hours"));
      any = true;
    }
  }
  if (any) notify();
}

void FakeStore::refreshPairings() {
  const QDateTime at = now();
  bool any = false;
  for (const pb::Operator& op : m_world.operators) {
    const QString operatorId = q(op.id());
    QList<FakePairing>& list = m_world.pairings[operatorId];
    const qsizetype before = list.size();
    list.removeIf([&](const FakePairing& p) {
      if (!p.pairing.completed_device_id().empty()) return fromTs(p.pairing.started()).secsTo(at) > 3600;
      return fromTs(p.pairing.expires()).secsTo(at) > 60;
    });
    any = any || list.size() != before;
    int waiting = 0;
    for (const FakePairing& p : list)
      waiting += p.pairing.completed_device_id().empty() && fromTs(p.pairing.expires()) > at;
    if (waiting < 4 && at >= m_nextPairingAt.value(operatorId)) {
      QString code;
      do {
        code = QString::number(m_random.bounded(100000, 1000000));
      } while (std::any_of(list.cbegin(), list.cend(),
                           [&](const FakePairing& p) { return q(p.pairing.code()) == code; }));
      FakePairing fresh;
      fresh.pairing.set_code(s(code));
      *fresh.pairing.mutable_started() = ts(at);
      *fresh.pairing.mutable_expires() = ts(at.addSecs(kPairingLifetimeSeconds));
      list.append(fresh);
      m_nextPairingAt.insert(operatorId, at.addSecs(m_random.bounded(90, 240)));
      any = true;
    }
  }
  if (any) notify();
}

void FakeStore::reportActivity() {
  const QDateTime at = now();
  if (at < m_nextActivityAt) return;
  m_nextActivityAt = at.addSecs(m_random.bounded(15, 45));
  QStringList candidates;
  for (const Device& d : std::as_const(m_world.devices))
    if (d.status() == pb::DEVICE_STATUS_ACTIVE && d.push().state() == pb::PUSH_STATE_SYNCED)
      candidates.append(q(d.id()));
  if (candidates.isEmpty()) return;
  std::sort(candidates.begin(), candidates.end());
  Device& device = m_world.devices[candidates.at(int(m_random.bounded(qsizetype(candidates.size()))))];
  *device.mutable_last_seen() = ts(at);
  emitEvent(QStringLiteral("device.seen"), device);
}

std::optional<FakeStore::Device> FakeStore::device(const QString& deviceId) const {
  const auto it = m_world.devices.constFind(deviceId);
  if (it == m_world.devices.constEnd()) return std::nullopt;
  return *it;
}

const pb::Operator* FakeStore::operatorRecord(const QString& operatorId) const {
  for (const pb::Operator& op : m_world.operators)
    if (q(op.id()) == operatorId) return &op;
  return nullptr;
}

QString FakeStore::newId(const char* prefix) {
  QString out = QLatin1String(prefix);
  for (int i = 0; i < 10; ++i) out += QLatin1Char(kIdAlphabet[m_random.bounded(32)]);
  return out;
}

void FakeStore::addAnomaly(const QString& kind, const QString& operatorId, const QString& subject,
                           const QString& detail) {
  pb::Anomaly a;
  a.set_kind(s(kind));
  a.set_operator_id(s(operatorId));
  a.set_subject(s(subject));
  a.set_detail(s(detail));
  *a.mutable_at() = ts(now());
  m_world.anomalies.prepend(a);
}

// ---------------------------------------------------------------------------------------------
// Sign-in

SessionState FakeStore::login(const LoginRequest& request) {
  const pb::Operator* op = operatorRecord(request.operatorId);
  if (!op)
    refuse(ApiException::kUnauthenticated, QStringLiteral("unknown operator \"%1\"").arg(request.operatorId));
  const FakeUser* user = nullptr;
  for (const FakeUser& u : m_world.users)
    if (u.name == request.user) user = &u;
  if (!user || request.password.isEmpty())
    refuse(ApiException::kUnauthenticated, QStringLiteral("invalid user or password"));
  if (!isSixDigits(request.totp))
    refuse(ApiException::kUnauthenticated, QStringLiteral("invalid one-time code"));
  if (m_world.appCredentialsRevoked && !Roles::isOwner(user->role))
    refuse(ApiException::kUnauthenticated, QStringLiteral("application credentials revoked"));

  const QDateTime at = now();
  const FakeActor actor{.operatorId = request.operatorId,
                        .subject = user->name,
                        .role = user->role,
                        .remoteAddr = user->address};
  const FakeTokens::Issued issued = m_tokens.issue(actor, at);
  for (pb::Credential& c : m_world.credentials) {
    if (c.status() != "active" || (q(c.subject()) != user->name &&
                                   q(c.subject()) != user->name + QLatin1Char('@') + request.operatorId))
      continue;
    *c.mutable_last_used() = ts(at);
    c.set_last_used_from(s(user->address));
  }
  return SessionState{.accessToken = issued.accessToken,
                      .refreshToken = issued.refreshToken,
                      .expiresAt = issued.expiresAt,
                      .operatorId = request.operatorId,
                      .operatorName = q(op->name()),
                      .subject = user->name,
                      .role = user->role};
}

SessionState FakeStore::refresh(const QString& refreshToken) {
  const auto renewed = m_tokens.refresh(refreshToken, now());
  if (!renewed) refuse(ApiException::kUnauthenticated, QStringLiteral("refresh token unknown or expired"));
  const auto& [issued, actor] = *renewed;
  if (m_world.appCredentialsRevoked && !Roles::isOwner(actor.role))
    refuse(ApiException::kUnauthenticated, QStringLiteral("application credentials revoked"));
  const pb::Operator* op = operatorRecord(actor.operatorId);
  return SessionState{.accessToken = issued.accessToken,
                      .refreshToken = issued.refreshToken,
                      .expiresAt = issued.expiresAt,
                      .operatorId = actor.operatorId,
                      .operatorName = op ? q(op->name()) : QString(),
                      .subject = actor.subject,
                      .role = actor.role};
}

void FakeStore::logout(const QString& accessToken) {
  m_tokens.revoke(accessToken);
}

FakeTokens::Lookup FakeStore::lookupToken(const QString& accessToken) const {
  return m_tokens.lookup(accessToken, now());
}

// ---------------------------------------------------------------------------------------------
// Shared checks

FakeStore::Call FakeStore::begin(const FakeActor& actor) {
  if (actor.subject.isEmpty()) refuse(ApiException::kUnauthenticated, QStringLiteral("missing bearer token"));
  if (!operatorRecord(actor.operatorId))
    refuse(ApiException::kPermissionDenied, QStringLiteral("unknown operator \"%1\"").arg(actor.operatorId),
           pb::ERROR_REASON_WRONG_OPERATOR);
  expireProposals();
  Call call{.actor = actor, .requestId = newId("req_"), .now = now()};
  if (call.actor.remoteAddr.isEmpty()) {
    call.actor.remoteAddr = QStringLiteral("10.0.0.5");
    for (const FakeUser& u : m_world.users)
      if (u.name == actor.subject) call.actor.remoteAddr = u.address;
  }
  return call;
}

void FakeStore::requireConsoleCredentials(const Call& call) const {
  if (m_world.appCredentialsRevoked && !Roles::isOwner(call.actor.role))
    refuse(ApiException::kPermissionDenied,
           QStringLiteral(
               "the application credentials were revoked by the owners; the operator console is cut off"));
}

void FakeStore::requireOperatorRole(const Call& call) const {
  if (call.actor.role != QLatin1String(Roles::kAgent) && call.actor.role != QLatin1String(Roles::kApprover))
    refuse(ApiException::kPermissionDenied,
           QStringLiteral("the %1 role watches the service and never operates devices").arg(call.actor.role));
}

void FakeStore::requireOwner(const Call& call) const {
  if (!Roles::isOwner(call.actor.role))
    refuse(ApiException::kPermissionDenied,
           QStringLiteral("the assurance service is for the auditor and witness roles, not %1")
               .arg(call.actor.role));
}

void FakeStore::requireWritable() const {
  if (m_world.frozen)
    refuse(ApiException::kFailedPrecondition,
           QStringLiteral("the service is frozen by its owners: every write is refused"),
           pb::ERROR_REASON_FROZEN);
}

pb::ResponseMeta FakeStore::responseMeta(const Call& call) const {
  pb::ResponseMeta meta;
  meta.set_request_id(s(call.requestId));
  *meta.mutable_served_at() = ts(call.now);
  return meta;
}

FakeStore::Device& FakeStore::deviceFor(const Call& call, const QString& deviceId) {
  const auto it = m_world.devices.find(deviceId);
  if (it == m_world.devices.end())
    refuse(ApiException::kNotFound, QStringLiteral("device %1 not found").arg(deviceId));
  if (q(it->operator_id()) != call.actor.operatorId)
    refuse(ApiException::kPermissionDenied,
           QStringLiteral("device %1 belongs to another operator").arg(deviceId),
           pb::ERROR_REASON_WRONG_OPERATOR);
  return *it;
}

void FakeStore::checkVersion(const Device& device, qint64 expectedVersion) const {
  if (device.version() != expectedVersion)
    refuse(ApiException::kAborted,
           QStringLiteral("device %1 is at version %2, not %3")
               .arg(q(device.id()))
               .arg(device.version())
               .arg(expectedVersion),
           pb::ERROR_REASON_STALE_VERSION, device);
}

void FakeStore::checkNotFinal(const Device& device) const {
  if (device.status() == pb::DEVICE_STATUS_REVOKED)
    refuse(
        ApiException::kFailedPrecondition,
        QStringLiteral("device %1 is revoked; revoked devices never regain entitlement").arg(q(device.id())),
        pb::ERROR_REASON_REVOKED_DEVICE);
  if (device.status() == pb::DEVICE_STATUS_REMOVED)
    refuse(ApiException::kFailedPrecondition, QStringLiteral("device %1 is removed").arg(q(device.id())),
           pb::ERROR_REASON_INVALID_STATE);
}

void FakeStore::checkPackages(const QString& base, const QStringList& addons) const {
  auto kindOf = [this](const QString& id) -> QString {
    for (const pb::Package& p : m_world.packages)
      if (q(p.id()) == id) return q(p.kind());
    return {};
  };
  if (base.isEmpty())
    refuse(kInvalidArgument, QStringLiteral("a base package is required"), pb::ERROR_REASON_UNKNOWN_PACKAGE);
  const QString baseKind = kindOf(base);
  if (baseKind.isEmpty())
    refuse(kInvalidArgument, QStringLiteral("unknown package \"%1\"").arg(base),
           pb::ERROR_REASON_UNKNOWN_PACKAGE);
  if (baseKind != QLatin1String("base"))
    refuse(kInvalidArgument, QStringLiteral("\"%1\" is an add-on, not a base package").arg(base),
           pb::ERROR_REASON_ADDON_AS_BASE);
  for (const QString& addon : addons) {
    const QString kind = kindOf(addon);
    if (kind.isEmpty())
      refuse(kInvalidArgument, QStringLiteral("unknown package \"%1\"").arg(addon),
             pb::ERROR_REASON_UNKNOWN_PACKAGE);
    if (kind != QLatin1String("addon"))
      refuse(kInvalidArgument, QStringLiteral("\"%1\" is a base package, not an add-on").arg(addon),
             pb::ERROR_REASON_BASE_AS_ADDON);
  }
}

FakePairing* FakeStore::pairingFor(const Call& call, const QString& code) {
  for (FakePairing& p : m_world.pairings[call.actor.operatorId])
    if (q(p.pairing.code()) == code) return &p;
  return nullptr;
}

void FakeStore::countFailedAttempt(const Call& call, const QString& code) {
  FakePairing* pairing = pairingFor(call, code);
  if (!pairing || ++pairing->failedAttempts < kPairingAttempts) return;
  m_world.pairings[call.actor.operatorId].removeIf(
      [&](const FakePairing& p) { return q(p.pairing.code()) == code; });
  addAnomaly(
      QStringLiteral("pairing.attempts_exhausted"), call.actor.operatorId, code,
      QStringLiteral("%1 failed tries on one pairing code; the code was withdrawn").arg(kPairingAttempts));
  notify();
}

void FakeStore::checkAccountLimit(const QString& operatorId, const QString& accountId) const {
  if (accountId.isEmpty()) return;
  int held = 0;
  for (const Device& d : m_world.devices)
    held += q(d.operator_id()) == operatorId && q(d.account_id()) == accountId && !isFinal(d.status());
  if (held >= kDevicesPerAccount)
    refuse(ApiException::kFailedPrecondition,
           QStringLiteral("account %1 already holds %2 devices").arg(accountId).arg(held),
           pb::ERROR_REASON_DEVICE_LIMIT);
}

// The pairing must be on the operator's gateway, still open and not used up.
static void checkPairingOpen(const FakePairing* pairing, const QString& code, const QDateTime& at) {
  if (!pairing)
    refuse(ApiException::kNotFound, QStringLiteral("no television is showing the code %1").arg(code),
           pb::ERROR_REASON_NO_SUCH_PAIRING);
  if (!pairing->pairing.completed_device_id().empty())
    refuse(ApiException::kFailedPrecondition,
           QStringLiteral("code %1 was already paired as %2")
               .arg(code, q(pairing->pairing.completed_device_id())),
           pb::ERROR_REASON_ALREADY_PAIRED);
  if (FakeStore::fromTs(pairing->pairing.expires()) <= at)
    refuse(ApiException::kFailedPrecondition, QStringLiteral("pairing code %1 has expired").arg(code),
           pb::ERROR_REASON_PAIRING_EXPIRED);
}

static void checkCodeFormat(const QString& code) {
  if (!isSixDigits(code))
    refuse(kInvalidArgument, QStringLiteral("a pairing code is 6 digits"), pb::ERROR_REASON_NO_SUCH_PAIRING);
}

const pb::JournalEntry& FakeStore::journal(const Call& call, const QString& action,
                                           const QString& subjectType, const QString& subjectId,
                                           const std::string& before, const std::string& after,
                                           const QString& reason) {
  pb::JournalEntry row;
  row.set_operator_id(s(call.actor.operatorId));
  row.set_actor(s(call.actor.subject));
  row.set_action(s(action));
  row.set_subject_type(s(subjectType));
  row.set_subject_id(s(subjectId));
  row.set_before_json(before);
  row.set_after_json(after);
  row.set_reason(s(reason));
  row.set_request_id(s(call.requestId));
  row.set_remote_addr(s(call.actor.remoteAddr));
  *row.mutable_at() = ts(call.now);
  return m_world.journal.append(std::move(row));
}

const pb::JournalEntry& FakeStore::journalDevice(const Call& call, const QString& action,
                                                 const Device& before, const Device& after,
                                                 const QString& reason) {
  return journal(call, action, QStringLiteral("device"), q(after.id()),
                 before.id().empty() ? std::string() : deviceJson(before), deviceJson(after), reason);
}

void FakeStore::commitDeviceChange(Device& device) {
  device.set_version(device.version() + 1);
  device.mutable_push()->set_state(pb::PUSH_STATE_PENDING);
  device.mutable_push()->clear_last_error();
  scheduleSync(q(device.id()));
}

FakeStore::Proposal& FakeStore::openProposal(const Call& call, const QString& action, const QString& subject,
                                             const QString& summary, FakeProposalAction carriedOut,
                                             bool owner, const QString& reason) {
  Proposal p;
  p.set_id(s(newId("prp_")));
  p.set_operator_id(s(call.actor.operatorId));
  p.set_action(s(action));
  p.set_subject(s(subject));
  p.set_summary(s(summary));
  p.set_proposer(s(call.actor.subject));
  p.set_state(pb::PROPOSAL_STATE_PROPOSED);
  *p.mutable_proposed_at() = ts(call.now);
  *p.mutable_expires_at() = ts(call.now.addSecs(kProposalLifetimeSeconds));
  m_world.proposalActions.insert(q(p.id()), std::move(carriedOut));
  journal(call, QStringLiteral("proposal.create"), QStringLiteral("proposal"), q(p.id()), {}, {},
          reason.isEmpty() ? summary : reason);
  QList<Proposal>& list = owner ? m_world.ownerProposals : m_world.proposals;
  list.prepend(p);
  return list.first();
}

FakeStore::Device FakeStore::pairNewDevice(const Call& call, FakePairing& pairing, const QString& label,
                                           const QString& accountId, const QString& base,
                                           const QStringList& addons, const QString& replaces,
                                           const QString& reason) {
  Device device;
  device.set_id(s(newId("dev_")));
  device.set_operator_id(s(call.actor.operatorId));
  QString account = accountId;
  if (account.isEmpty()) {
    const pb::Operator* op = operatorRecord(call.actor.operatorId);
    account = q(op->name()).left(3).toUpper() + QLatin1Char('-') +
              QString::number(m_random.bounded(100000, 1000000));
  }
  device.set_account_id(s(account));
  device.set_label(s(label));
  device.set_base_package(s(base));
  for (const QString& a : addons) device.add_addons(s(a));
  device.set_status(pb::DEVICE_STATUS_ACTIVE);
  device.mutable_push()->set_state(pb::PUSH_STATE_PENDING);
  device.set_version(1);
  *device.mutable_paired_at() = ts(call.now);
  *device.mutable_last_seen() = ts(call.now);
  device.set_replaces(s(replaces));
  static const pb::LatencyClass kLatency[] = {pb::LATENCY_CLASS_LOCAL, pb::LATENCY_CLASS_LOCAL,
                                              pb::LATENCY_CLASS_REGIONAL, pb::LATENCY_CLASS_DISTANT};
  device.set_latency_class(kLatency[m_random.bounded(4)]);
  pairing.pairing.set_completed_device_id(device.id());
  journalDevice(call,
                replaces.isEmpty() ? QStringLiteral("device.activate") : QStringLiteral("device.replace"), {},
                device, reason);
  m_world.devices.insert(q(device.id()), device);
  emitEvent(QStringLiteral("device.activated"), device);
  scheduleSync(q(device.id()));
  return device;
}

FakeStore::Device FakeStore::revokeNow(const Call& call, Device& device, pb::RevokeReason reason,
                                       const QString& reference, const QString& replacedBy,
                                       std::optional<Proposal>* keyRotation) {
  const Device before = device;
  device.set_status(pb::DEVICE_STATUS_REVOKED);
  device.set_revoke_reason(reason);
  device.set_revoke_reference(s(reference));
  if (!replacedBy.isEmpty()) device.set_replaced_by(s(replacedBy));
  commitDeviceChange(device);
  const QString reasonName = q(pb::RevokeReason_Name(reason));
  journalDevice(call, QStringLiteral("device.revoke"), before, device,
                reference.isEmpty() ? reasonName : reasonName + QStringLiteral(" · ") + reference);
  emitEvent(QStringLiteral("device.revoked"), device);
  if (reason == pb::REVOKE_REASON_STOLEN || reason == pb::REVOKE_REASON_COMPROMISED) {
    std::set<std::string> bundles;
    for (const pb::Package& p : m_world.packages)
      if (p.id() == device.base_package() ||
          std::count(device.addons().begin(), device.addons().end(), p.id()))
        bundles.insert(p.bundles().begin(), p.bundles().end());
    QStringList names;
    for (const std::string& b : bundles) names.append(q(b));
    const QString word = reasonName.mid(int(qstrlen("REVOKE_REASON_"))).toLower();
    Proposal& rotation = openProposal(
        call, QStringLiteral("keys.rotate"), q(device.id()),
        QStringLiteral("Rotate the keys of %1 (held by %2, revoked as %3)")
            .arg(names.join(QStringLiteral(", ")), q(device.id()), word),
        FakeProposalAction{
            .kind = FakeProposalAction::Kind::RotateKeys, .request = {}, .subject = q(device.id())},
        false);
    if (keyRotation) *keyRotation = rotation;
  }
  return device;
}

// ---------------------------------------------------------------------------------------------
// Activation service

pb::ListPackagesResponse FakeStore::listPackages(const FakeActor& actor, const pb::ListPackagesRequest&) {
  const Call call = begin(actor);
  requireConsoleCredentials(call);
  pb::ListPackagesResponse out;
  *out.mutable_meta() = responseMeta(call);
  for (const pb::Package& p : m_world.packages) *out.add_packages() = p;
  return out;
}

pb::ListPendingPairingsResponse FakeStore::listPendingPairings(const FakeActor& actor,
                                                               const pb::ListPendingPairingsRequest&) {
  const Call call = begin(actor);
  requireConsoleCredentials(call);
  pb::ListPendingPairingsResponse out;
  *out.mutable_meta() = responseMeta(call);
  out.set_gateway_reachable(!m_gatewayOffline);
  const QList<pb::PendingPairing> shown = m_gatewayOffline ? m_stalePairings.value(call.actor.operatorId)
                                                           : shownPairings(call.actor.operatorId, call.now);
  for (const pb::PendingPairing& p : shown) *out.add_pairings() = p;
  return out;
}

QList<pb::PendingPairing> FakeStore::shownPairings(const QString& operatorId, const QDateTime& at) const {
  QList<pb::PendingPairing> out;
  for (const FakePairing& p : m_world.pairings.value(operatorId)) {
    const bool completed = !p.pairing.completed_device_id().empty();
    if (completed ? fromTs(p.pairing.started()).secsTo(at) <= 3600 : fromTs(p.pairing.expires()) > at)
      out.append(p.pairing);
  }
  return out;
}

pb::ActivateDeviceResponse FakeStore::activateDevice(const FakeActor& actor,
                                                     const pb::ActivateDeviceRequest& request) {
  const Call call = begin(actor);
  requireConsoleCredentials(call);
  requireOperatorRole(call);
  const QString key = q(request.meta().idempotency_key());
  const std::string fingerprint = FakeIdempotency::fingerprint("ActivateDevice", request);
  if (auto replay = m_idempotency.replay<pb::ActivateDeviceResponse>(call.actor.operatorId, key, fingerprint))
    return *replay;
  requireWritable();

  const QString code = q(request.pairing_code()).trimmed();
  const QString label = q(request.label()).trimmed();
  const QString base = q(request.base_package());
  QStringList addons;
  for (const auto& a : request.addons()) addons.append(q(a));
  addons.removeDuplicates();
  std::sort(addons.begin(), addons.end());
  if (label.isEmpty()) refuse(kInvalidArgument, QStringLiteral("a label is required"));
  checkCodeFormat(code);
  if (m_gatewayOffline) {
    const pb::Operator* op = operatorRecord(call.actor.operatorId);
    refuse(ApiException::kUnavailable,
           QStringLiteral("the gateway %1 cannot be reached to look the pairing code up")
               .arg(q(op->gateway_address())),
           pb::ERROR_REASON_GATEWAY_UNREACHABLE);
  }
  FakePairing* pairing = pairingFor(call, code);
  checkPairingOpen(pairing, code, call.now);
  try {
    checkPackages(base, addons);
    checkAccountLimit(call.actor.operatorId, q(request.account_ref()).trimmed());
  } catch (const ApiException&) {
    countFailedAttempt(call, code);
    throw;
  }

  pb::ActivateDeviceResponse out;
  *out.mutable_meta() = responseMeta(call);
  if (requiresApprover(call.actor.operatorId)) {
    pb::ActivateDeviceRequest kept = request;
    kept.clear_meta();
    *out.mutable_proposal() = openProposal(
        call, QStringLiteral("device.activate"), code,
        QStringLiteral("Activate \"%1\" with %2 (code %3)").arg(label, packageSet(base, addons), code),
        FakeProposalAction{
            .kind = FakeProposalAction::Kind::Activate, .request = kept.SerializeAsString(), .subject = code},
        false);
  } else {
    *out.mutable_device() = pairNewDevice(call, *pairing, label, q(request.account_ref()).trimmed(), base,
                                          addons, {}, QStringLiteral("activated from code %1").arg(code));
  }
  m_idempotency.remember(call.actor.operatorId, key, fingerprint, out);
  notify();
  return out;
}

pb::ListDevicesResponse FakeStore::listDevices(const FakeActor& actor,
                                               const pb::ListDevicesRequest& request) {
  const Call call = begin(actor);
  requireConsoleCredentials(call);
  QList<pb::DeviceStatus> statuses;
  for (int status : request.status()) statuses.append(pb::DeviceStatus(status));
  QList<const Device*> matching;
  for (const Device& d : std::as_const(m_world.devices)) {
    if (q(d.operator_id()) != call.actor.operatorId) continue;
    if (statuses.isEmpty() ? isFinal(d.status()) : !statuses.contains(d.status())) continue;
    if (!request.account_id().empty() && d.account_id() != request.account_id()) continue;
    matching.append(&d);
  }
  std::sort(matching.begin(), matching.end(), [](const Device* x, const Device* y) {
    const QDateTime a = fromTs(x->paired_at());
    const QDateTime b = fromTs(y->paired_at());
    return a != b ? a > b : x->id() < y->id();
  });
  const int offset = pageOffset(request.page_token());
  const int size = pageSize(request.page_size(), 25, 100);
  pb::ListDevicesResponse out;
  *out.mutable_meta() = responseMeta(call);
  for (int i = offset; i < matching.size() && i < offset + size; ++i) *out.add_devices() = *matching.at(i);
  if (offset + size < matching.size()) out.set_next_page_token(s(pageToken(offset + size)));
  return out;
}

FakeStore::Device FakeStore::getDevice(const FakeActor& actor, const pb::GetDeviceRequest& request) {
  const Call call = begin(actor);
  requireConsoleCredentials(call);
  return deviceFor(call, q(request.device_id()));
}

pb::SetPackageResponse FakeStore::setPackage(const FakeActor& actor, const pb::SetPackageRequest& request) {
  const Call call = begin(actor);
  requireConsoleCredentials(call);
  requireOperatorRole(call);
  const QString key = q(request.meta().idempotency_key());
  const std::string fingerprint = FakeIdempotency::fingerprint("SetPackage", request);
  if (auto replay = m_idempotency.replay<pb::SetPackageResponse>(call.actor.operatorId, key, fingerprint))
    return *replay;
  requireWritable();
  Device& device = deviceFor(call, q(request.device_id()));
  checkNotFinal(device);
  checkVersion(device, request.expected_version());
  QStringList addons = addonsOf(device);
  if (request.set_addons()) {
    addons.clear();
    for (const auto& a : request.addons()) addons.append(q(a));
    addons.removeDuplicates();
    std::sort(addons.begin(), addons.end());
  }
  checkPackages(q(request.base_package()), addons);

  const Device before = device;
  device.set_base_package(request.base_package());
  device.clear_addons();
  for (const QString& a : addons) device.add_addons(s(a));
  commitDeviceChange(device);
  journalDevice(call, QStringLiteral("device.set_package"), before, device, q(request.reason()));
  emitEvent(QStringLiteral("device.package_changed"), device);
  pb::SetPackageResponse out;
  *out.mutable_meta() = responseMeta(call);
  *out.mutable_device() = device;
  m_idempotency.remember(call.actor.operatorId, key, fingerprint, out);
  return out;
}

FakeStore::Device FakeStore::suspendDevice(const FakeActor& actor, const pb::SuspendDeviceRequest& request) {
  const Call call = begin(actor);
  requireConsoleCredentials(call);
  requireOperatorRole(call);
  const QString key = q(request.meta().idempotency_key());
  const std::string fingerprint = FakeIdempotency::fingerprint("SuspendDevice", request);
  if (auto replay = m_idempotency.replay<Device>(call.actor.operatorId, key, fingerprint)) return *replay;
  requireWritable();
  Device& device = deviceFor(call, q(request.device_id()));
  checkNotFinal(device);
  checkVersion(device, request.expected_version());
  if (device.status() != pb::DEVICE_STATUS_ACTIVE)
    refuse(ApiException::kFailedPrecondition,
           QStringLiteral("only an active device can be suspended; %1 is %2")
               .arg(q(device.id()), statusWord(device.status())),
           pb::ERROR_REASON_INVALID_STATE);
  if (q(request.reason()).trimmed().isEmpty())
    refuse(kInvalidArgument, QStringLiteral("a reason is required to suspend a device"));
  const Device before = device;
  device.set_status(pb::DEVICE_STATUS_SUSPENDED);
  commitDeviceChange(device);
  journalDevice(call, QStringLiteral("device.suspend"), before, device, q(request.reason()));
  emitEvent(QStringLiteral("device.suspended"), device);
  m_idempotency.remember(call.actor.operatorId, key, fingerprint, device);
  return device;
}

FakeStore::Device FakeStore::resumeDevice(const FakeActor& actor, const pb::ResumeDeviceRequest& request) {
  const Call call = begin(actor);
  requireConsoleCredentials(call);
  requireOperatorRole(call);
  const QString key = q(request.meta().idempotency_key());
  const std::string fingerprint = FakeIdempotency::fingerprint("ResumeDevice", request);
  if (auto replay = m_idempotency.replay<Device>(call.actor.operatorId, key, fingerprint)) return *replay;
  requireWritable();
  Device& device = deviceFor(call, q(request.device_id()));
  checkNotFinal(device);
  checkVersion(device, request.expected_version());
  if (device.status() != pb::DEVICE_STATUS_SUSPENDED && device.status() != pb::DEVICE_STATUS_DORMANT)
    refuse(ApiException::kFailedPrecondition,
           QStringLiteral("only a suspended or dormant device can be resumed; %1 is %2")
               .arg(q(device.id()), statusWord(device.status())),
           pb::ERROR_REASON_INVALID_STATE);
  const Device before = device;
  device.set_status(pb::DEVICE_STATUS_ACTIVE);
  commitDeviceChange(device);
  journalDevice(call, QStringLiteral("device.resume"), before, device, q(request.reason()));
  emitEvent(QStringLiteral("device.resumed"), device);
  m_idempotency.remember(call.actor.operatorId, key, fingerprint, device);
  return device;
}

pb::ReplaceDeviceResponse FakeStore::replaceDevice(const FakeActor& actor,
                                                   const pb::ReplaceDeviceRequest& request) {
  const Call call = begin(actor);
  requireConsoleCredentials(call);
  requireOperatorRole(call);
  const QString key = q(request.meta().idempotency_key());
  const std::string fingerprint = FakeIdempotency::fingerprint("ReplaceDevice", request);
  if (auto replay = m_idempotency.replay<pb::ReplaceDeviceResponse>(call.actor.operatorId, key, fingerprint))
    return *replay;
  requireWritable();
  Device& old = deviceFor(call, q(request.old_device_id()));
  checkNotFinal(old);
  checkVersion(old, request.expected_version());
  const QString code = q(request.pairing_code()).trimmed();
  checkCodeFormat(code);
  if (request.reason() == pb::REVOKE_REASON_UNSPECIFIED)
    refuse(kInvalidArgument, QStringLiteral("a revoke reason is required for the old device"));
  if (m_gatewayOffline) {
    const pb::Operator* op = operatorRecord(call.actor.operatorId);
    refuse(ApiException::kUnavailable,
           QStringLiteral("the gateway %1 cannot be reached to look the pairing code up")
               .arg(q(op->gateway_address())),
           pb::ERROR_REASON_GATEWAY_UNREACHABLE);
  }
  FakePairing* pairing = pairingFor(call, code);
  checkPairingOpen(pairing, code, call.now);
  int recent = 0;
  for (const Device& d : std::as_const(m_world.devices))
    recent += d.operator_id() == old.operator_id() && d.account_id() == old.account_id() &&
              !d.replaces().empty() && fromTs(d.paired_at()).daysTo(call.now) < 30;
  if (recent >= 3) {
    countFailedAttempt(call, code);
    refuse(ApiException::kFailedPrecondition,
           QStringLiteral("account %1 had %2 replacements in 30 days").arg(q(old.account_id())).arg(recent),
           pb::ERROR_REASON_REPLACEMENT_VELOCITY);
  }

  pb::ReplaceDeviceResponse out;
  *out.mutable_meta() = responseMeta(call);
  const QString label =
      q(request.label()).trimmed().isEmpty() ? q(old.label()) : q(request.label()).trimmed();
  if (requiresApprover(call.actor.operatorId)) {
    pb::ReplaceDeviceRequest kept = request;
    kept.clear_meta();
    *out.mutable_old_device() = old;
    *out.mutable_proposal() = openProposal(
        call, QStringLiteral("device.replace"), q(old.id()),
        QStringLiteral("Replace %1 (%2) by the television showing %3; revoke the old one as %4")
            .arg(q(old.id()), q(old.label()), code,
                 q(pb::RevokeReason_Name(request.reason())).mid(int(qstrlen("REVOKE_REASON_"))).toLower()),
        FakeProposalAction{.kind = FakeProposalAction::Kind::Replace,
                           .request = kept.SerializeAsString(),
                           .subject = q(old.id())},
        false);
  } else {
    const Device fresh =
        pairNewDevice(call, *pairing, label, q(old.account_id()), q(old.base_package()), addonsOf(old),
                      q(old.id()), QStringLiteral("replaces %1").arg(q(old.id())));
    std::optional<Proposal> rotation;
    // Adding the new device may have moved the old one: look it up again.
    *out.mutable_old_device() = revokeNow(call, m_world.devices[q(request.old_device_id())], request.reason(),
                                          q(request.reference()).trimmed(), q(fresh.id()), &rotation);
    *out.mutable_new_device() = fresh;
    if (rotation) *out.mutable_key_rotation_proposal() = *rotation;
  }
  m_idempotency.remember(call.actor.operatorId, key, fingerprint, out);
  notify();
  return out;
}

FakeStore::Device FakeStore::revokeDevice(const FakeActor& actor, const pb::RevokeDeviceRequest& request) {
  const Call call = begin(actor);
  requireConsoleCredentials(call);
  requireOperatorRole(call);
  const QString key = q(request.meta().idempotency_key());
  const std::string fingerprint = FakeIdempotency::fingerprint("RevokeDevice", request);
  if (auto replay = m_idempotency.replay<Device>(call.actor.operatorId, key, fingerprint)) return *replay;
  requireWritable();
  Device& device = deviceFor(call, q(request.device_id()));
  checkNotFinal(device);
  checkVersion(device, request.expected_version());
  if (request.reason() == pb::REVOKE_REASON_UNSPECIFIED)
    refuse(kInvalidArgument, QStringLiteral("a revoke reason is required"));
  const Device revoked =
      revokeNow(call, device, request.reason(), q(request.reference()).trimmed(), {}, nullptr);
  m_idempotency.remember(call.actor.operatorId, key, fingerprint, revoked);
  notify();
  return revoked;
}

FakeStore::Proposal FakeStore::removeDevice(const FakeActor& actor, const pb::RemoveDeviceRequest& request) {
  const Call call = begin(actor);
  requireConsoleCredentials(call);
  requireOperatorRole(call);
  const QString key = q(request.meta().idempotency_key());
  const std::string fingerprint = FakeIdempotency::fingerprint("RemoveDevice", request);
  if (auto replay = m_idempotency.replay<Proposal>(call.actor.operatorId, key, fingerprint)) return *replay;
  requireWritable();
  const Device& device = deviceFor(call, q(request.device_id()));
  checkNotFinal(device);
  checkVersion(device, request.expected_version());
  for (const Proposal& p : std::as_const(m_world.proposals))
    if (p.state() == pb::PROPOSAL_STATE_PROPOSED && p.action() == "device.remove" &&
        p.subject() == device.id())
      refuse(ApiException::kFailedPrecondition,
             QStringLiteral("a removal of %1 is already waiting for a decision (%2)")
                 .arg(q(device.id()), q(p.id())),
             pb::ERROR_REASON_INVALID_STATE);
  pb::RemoveDeviceRequest kept = request;
  kept.clear_meta();
  const Proposal proposal =
      openProposal(call, QStringLiteral("device.remove"), q(device.id()),
                   QStringLiteral("Remove %1 (%2)").arg(q(device.id()), q(device.label())),
                   FakeProposalAction{.kind = FakeProposalAction::Kind::Remove,
                                      .request = kept.SerializeAsString(),
                                      .subject = q(device.id())},
                   false, q(request.reason()));
  m_idempotency.remember(call.actor.operatorId, key, fingerprint, proposal);
  notify();
  return proposal;
}

pb::ListProposalsResponse FakeStore::listProposals(const FakeActor& actor,
                                                   const pb::ListProposalsRequest& request) {
  const Call call = begin(actor);
  requireConsoleCredentials(call);
  QList<int> states(request.state().begin(), request.state().end());
  QList<const Proposal*> matching;
  for (const Proposal& p : std::as_const(m_world.proposals))
    if (q(p.operator_id()) == call.actor.operatorId && (states.isEmpty() || states.contains(p.state())))
      matching.append(&p);
  const int offset = pageOffset(request.page_token());
  const int size = pageSize(request.page_size(), 100, 500);
  pb::ListProposalsResponse out;
  *out.mutable_meta() = responseMeta(call);
  for (int i = offset; i < matching.size() && i < offset + size; ++i) *out.add_proposals() = *matching.at(i);
  if (offset + size < matching.size()) out.set_next_page_token(s(pageToken(offset + size)));
  return out;
}

FakeStore::Proposal FakeStore::decideProposal(const FakeActor& actor,
                                              const pb::DecideProposalRequest& request) {
  const Call call = begin(actor);
  requireConsoleCredentials(call);
  const QString key = q(request.meta().idempotency_key());
  const std::string fingerprint = FakeIdempotency::fingerprint("DecideProposal", request);
  if (auto replay = m_idempotency.replay<Proposal>(call.actor.operatorId, key, fingerprint)) return *replay;
  requireWritable();
  const Proposal decided =
      decide(call, m_world.proposals, request.proposal_id(), request.approve(), q(request.reason()), false);
  m_idempotency.remember(call.actor.operatorId, key, fingerprint, decided);
  return decided;
}

FakeStore::Proposal FakeStore::decide(const Call& call, QList<Proposal>& list, const std::string& proposalId,
                                      bool approve, const QString& reason, bool owner) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Proposal& p) { return p.id() == proposalId; });
  if (it == list.end() || (!owner && q(it->operator_id()) != call.actor.operatorId))
    refuse(ApiException::kNotFound, QStringLiteral("proposal %1 not found").arg(q(proposalId)));
  if (it->state() != pb::PROPOSAL_STATE_PROPOSED)
    refuse(ApiException::kFailedPrecondition,
           QStringLiteral("proposal %1 is already %2").arg(q(proposalId), stateWord(it->state())),
           pb::ERROR_REASON_INVALID_STATE);
  if (q(it->proposer()) == call.actor.subject) {
    addAnomaly(QStringLiteral("self_approval.refused"), call.actor.operatorId, q(proposalId),
               QStringLiteral("%1 tried to decide their own proposal").arg(call.actor.subject));
    refuse(ApiException::kPermissionDenied,
           QStringLiteral("%1 proposed %2; a second person must decide it")
               .arg(call.actor.subject, q(proposalId)),
           pb::ERROR_REASON_SELF_APPROVAL);
  }
  // Owner proposals reach here only through the owners' own service, which already checked the role.
  if (!owner && !Roles::canDecideProposals(call.actor.role))
    refuse(ApiException::kPermissionDenied,
           QStringLiteral("deciding proposals needs the approver role; %1 holds %2")
               .arg(call.actor.subject, call.actor.role),
           pb::ERROR_REASON_NEEDS_APPROVER);
  Proposal& proposal = *it;
  if (approve) carryOut(call, proposal);
  proposal.set_state(approve ? pb::PROPOSAL_STATE_APPROVED : pb::PROPOSAL_STATE_REJECTED);
  proposal.set_decider(s(call.actor.subject));
  proposal.set_decision_reason(s(reason));
  *proposal.mutable_decided_at() = ts(call.now);
  journal(call, approve ? QStringLiteral("proposal.approve") : QStringLiteral("proposal.reject"),
          QStringLiteral("proposal"), q(proposal.id()), {}, {}, reason);
  const Proposal out = proposal;
  notify();
  return out;
}

void FakeStore::carryOut(const Call& call, Proposal& proposal) {
  const FakeProposalAction action = m_world.proposalActions.value(q(proposal.id()));
  const QString approval = QStringLiteral("approved proposal %1").arg(q(proposal.id()));
  // Carried out in the proposer's operator, by the person who approved.
  Call as = call;
  as.actor.operatorId = q(proposal.operator_id());
  switch (action.kind) {
    case FakeProposalAction::Kind::Activate: {
      pb::ActivateDeviceRequest request;
      request.ParseFromString(action.request);
      const QString code = q(request.pairing_code());
      if (m_gatewayOffline)
        refuse(ApiException::kUnavailable,
               QStringLiteral("the gateway cannot be reached to look the pairing code up"),
               pb::ERROR_REASON_GATEWAY_UNREACHABLE);
      FakePairing* pairing = pairingFor(as, code);
      checkPairingOpen(pairing, code, as.now);
      QStringList addons;
      for (const auto& a : request.addons()) addons.append(q(a));
      checkPackages(q(request.base_package()), addons);
      checkAccountLimit(as.actor.operatorId, q(request.account_ref()));
      *proposal.mutable_result() = pairNewDevice(as, *pairing, q(request.label()), q(request.account_ref()),
                                                 q(request.base_package()), addons, {}, approval);
      break;
    }
    case FakeProposalAction::Kind::Replace: {
      pb::ReplaceDeviceRequest request;
      request.ParseFromString(action.request);
      Device& old = deviceFor(as, q(request.old_device_id()));
      checkNotFinal(old);
      const QString code = q(request.pairing_code());
      if (m_gatewayOffline)
        refuse(ApiException::kUnavailable,
               QStringLiteral("the gateway cannot be reached to look the pairing code up"),
               pb::ERROR_REASON_GATEWAY_UNREACHABLE);
      FakePairing* pairing = pairingFor(as, code);
      checkPairingOpen(pairing, code, as.now);
      const QString label = request.label().empty() ? q(old.label()) : q(request.label());
      const Device fresh = pairNewDevice(as, *pairing, label, q(old.account_id()), q(old.base_package()),
                                         addonsOf(old), q(old.id()), approval);
      // Adding the new device may have moved the old one: look it up again.
      revokeNow(as, m_world.devices[q(request.old_device_id())], request.reason(), q(request.reference()),
                q(fresh.id()), nullptr);
      *proposal.mutable_result() = fresh;
      break;
    }
    case FakeProposalAction::Kind::Remove: {
      Device& device = deviceFor(as, action.subject);
      checkNotFinal(device);
      const Device before = device;
      device.set_status(pb::DEVICE_STATUS_REMOVED);
      commitDeviceChange(device);
      journalDevice(as, QStringLiteral("device.remove"), before, device, approval);
      emitEvent(QStringLiteral("device.removed"), device);
      *proposal.mutable_result() = device;
      break;
    }
    case FakeProposalAction::Kind::RotateKeys:
      journal(as, QStringLiteral("keys.rotate"), QStringLiteral("device"), action.subject, {}, {}, approval);
      break;
    case FakeProposalAction::Kind::Repair: {
      if (m_gatewayOffline)
        refuse(ApiException::kUnavailable, QStringLiteral("the gateway cannot be reached to repair it"),
               pb::ERROR_REASON_GATEWAY_UNREACHABLE);
      auto run = std::find_if(m_world.reconciliations.begin(), m_world.reconciliations.end(),
                              [&](const pb::Reconciliation& r) { return q(r.id()) == action.subject; });
      QHash<QString, GwDevice>& view = m_world.gateways[as.actor.operatorId];
      if (run != m_world.reconciliations.end()) {
        for (pb::Difference& d : *run->mutable_differences()) {
          const QString id = q(d.device_id());
          const auto device = m_world.devices.constFind(id);
          if (device == m_world.devices.constEnd() || q(device->operator_id()) != as.actor.operatorId)
            view.remove(id);
          else
            view.insert(id, GwDevice{.basePackage = q(device->base_package()),
                                     .addons = addonsOf(*device),
                                     .status = device->status()});
          d.set_repaired(true);
        }
      }
      journal(as, QStringLiteral("reconciliation.repair"), QStringLiteral("reconciliation"), action.subject,
              {}, {}, approval);
      break;
    }
    case FakeProposalAction::Kind::Freeze:
      m_world.frozen = true;
      journal(as, QStringLiteral("service.freeze"), QStringLiteral("service"), QStringLiteral("activation"),
              R"({"frozen":false})", R"({"frozen":true})", approval);
      break;
    case FakeProposalAction::Kind::Unfreeze:
      m_world.frozen = false;
      journal(as, QStringLiteral("service.unfreeze"), QStringLiteral("service"), QStringLiteral("activation"),
              R"({"frozen":true})", R"({"frozen":false})", approval);
      break;
    case FakeProposalAction::Kind::RevokeAppCredentials:
      m_world.appCredentialsRevoked = true;
      for (pb::Credential& c : m_world.credentials) {
        if (c.role() != "application" || c.status() != "active") continue;
        c.set_status("revoked");
        pb::CredentialChange change;
        *change.mutable_credential() = c;
        change.set_change("revoked");
        change.set_by(s(as.actor.subject));
        *change.mutable_at() = ts(as.now);
        m_world.credentialChanges.append(change);
        journal(as, QStringLiteral("credential.revoked"), QStringLiteral("credential"), q(c.id()), {}, {},
                approval);
      }
      break;
  }
}

pb::ListJournalResponse FakeStore::listJournal(const FakeActor& actor,
                                               const pb::ListJournalRequest& request) {
  const Call call = begin(actor);
  requireConsoleCredentials(call);
  QList<const pb::JournalEntry*> matching;
  const QList<pb::JournalEntry>& rows = m_world.journal.rows();
  for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
    if (it->seq() < request.from_seq()) break;
    if (q(it->operator_id()) != call.actor.operatorId) continue;
    if (!request.subject_id().empty() && it->subject_id() != request.subject_id()) continue;
    if (!request.actor().empty() && it->actor() != request.actor()) continue;
    matching.append(&*it);
  }
  const int offset = pageOffset(request.page_token());
  const int size = pageSize(request.page_size(), 50, 200);
  pb::ListJournalResponse out;
  *out.mutable_meta() = responseMeta(call);
  out.set_head_seq(m_world.journal.headSeq());
  for (int i = offset; i < matching.size() && i < offset + size; ++i) *out.add_entries() = *matching.at(i);
  if (offset + size < matching.size()) out.set_next_page_token(s(pageToken(offset + size)));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Assurance service

QList<pb::Difference> FakeStore::differences(const QString& operatorId) const {
  const QHash<QString, GwDevice> view = m_world.gateways.value(operatorId);
  QList<pb::Difference> out;
  auto add = [&out](const QString& id, const char* field, const QString& service, const QString& gateway) {
    pb::Difference d;
    d.set_device_id(s(id));
    d.set_field(field);
    d.set_service_value(s(service));
    d.set_gateway_value(s(gateway));
    out.append(d);
  };
  QStringList ids;
  for (const Device& d : m_world.devices)
    if (q(d.operator_id()) == operatorId) ids.append(q(d.id()));
  for (const QString& id : view.keys())
    if (!ids.contains(id)) ids.append(id);
  std::sort(ids.begin(), ids.end());
  for (const QString& id : ids) {
    const auto device = m_world.devices.constFind(id);
    const bool known = device != m_world.devices.constEnd() && q(device->operator_id()) == operatorId;
    const bool enforced = view.contains(id) && !isFinal(view.value(id).status);
    if (!known) {
      if (enforced) add(id, "presence", QStringLiteral("absent"), statusWord(view.value(id).status));
      continue;
    }
    if (isFinal(device->status())) {
      if (enforced) add(id, "status", statusWord(device->status()), statusWord(view.value(id).status));
      continue;
    }
    if (!view.contains(id)) {
      add(id, "presence", statusWord(device->status()), QStringLiteral("absent"));
      continue;
    }
    const GwDevice& gw = view.value(id);
    if (gw.status != device->status()) add(id, "status", statusWord(device->status()), statusWord(gw.status));
    if (gw.basePackage != q(device->base_package()))
      add(id, "basePackage", q(device->base_package()), gw.basePackage);
    if (gw.addons != addonsOf(*device))
      add(id, "addons", addonsOf(*device).join(QLatin1Char(',')), gw.addons.join(QLatin1Char(',')));
  }
  return out;
}

namespace {

void count(pb::Counts& counts, pb::DeviceStatus status, const QString& base, const QStringList& addons) {
  switch (status) {
    case pb::DEVICE_STATUS_ACTIVE:
      counts.set_active(counts.active() + 1);
      break;
    case pb::DEVICE_STATUS_SUSPENDED:
      counts.set_suspended(counts.suspended() + 1);
      break;
    case pb::DEVICE_STATUS_DORMANT:
      counts.set_dormant(counts.dormant() + 1);
      break;
    case pb::DEVICE_STATUS_REMOVED:
      counts.set_removed(counts.removed() + 1);
      return;
    case pb::DEVICE_STATUS_REVOKED:
      counts.set_revoked(counts.revoked() + 1);
      return;
    default:
      return;
  }
  auto& perPackage = *counts.mutable_per_package();
  ++perPackage[s(base)];
  for (const QString& a : addons) ++perPackage[s(a)];
}

}  // namespace

pb::Counts FakeStore::serviceCounts(const QString& operatorId) const {
  pb::Counts counts;
  for (const Device& d : m_world.devices)
    if (q(d.operator_id()) == operatorId) count(counts, d.status(), q(d.base_package()), addonsOf(d));
  return counts;
}

pb::Counts FakeStore::gatewayCounts(const QString& operatorId) const {
  pb::Counts counts;
  for (const GwDevice& d : m_world.gateways.value(operatorId))
    count(counts, d.status, d.basePackage, d.addons);
  // The gateway forgets what it no longer enforces: removed and revoked are the service's alone.
  counts.set_removed(0);
  counts.set_revoked(0);
  return counts;
}

pb::ChainVerdict FakeStore::chainVerdict(const Call& call, qint64 fromSeq, const QString& expected) const {
  const FakeJournal& journal = m_world.journal;
  const FakeJournal::Verdict verdict = journal.verify(fromSeq, expected);
  pb::ChainVerdict out;
  *out.mutable_meta() = responseMeta(call);
  out.set_ok(verdict.ok);
  if (const pb::JournalEntry* head = journal.head()) {
    out.mutable_head()->set_seq(head->seq());
    out.mutable_head()->set_hash(head->hash());
    *out.mutable_head()->mutable_at() = head->at();
  }
  out.set_first_broken_seq(verdict.firstBrokenSeq);
  out.set_expected_hash_matches(verdict.expectedHashMatches);
  if (verdict.ok) {
    out.set_detail(s(QStringLiteral("recomputed %1 row(s) from #%2 to #%3: every hash matches")
                         .arg(verdict.checked)
                         .arg(verdict.fromSeq)
                         .arg(journal.headSeq())));
  } else {
    out.set_detail(
        s(QStringLiteral("row #%1 does not match its recorded hash; rows #%1 to #%2 cannot be trusted")
              .arg(verdict.firstBrokenSeq)
              .arg(journal.headSeq())));
  }
  return out;
}

pb::Digest FakeStore::getDigest(const FakeActor& actor, const pb::GetDigestRequest& request) {
  const Call call = begin(actor);
  requireOwner(call);
  const QString typed = q(request.date()).trimmed();
  const QDate today = call.now.toLocalTime().date();
  const QDate day = typed.isEmpty() ? today : QDate::fromString(typed, QStringLiteral("yyyy-MM-dd"));
  if (!day.isValid())
    refuse(kInvalidArgument, QStringLiteral("date must be YYYY-MM-DD, not \"%1\"").arg(typed));
  if (day > today)
    refuse(kOutOfRange, QStringLiteral("there is no digest for %1 yet").arg(day.toString(Qt::ISODate)));
  const QDateTime dayStart = day.startOfDay();
  const QDateTime dayEnd = day.addDays(1).startOfDay();
  auto onDay = [&](const Timestamp& at) {
    const QDateTime t = fromTs(at);
    return t >= dayStart && t < dayEnd;
  };

  pb::Digest out;
  *out.mutable_meta() = responseMeta(call);
  out.set_date(s(day.toString(Qt::ISODate)));
  for (const pb::Operator& op : m_world.operators) {
    const QString operatorId = q(op.id());
    pb::OperatorDigest* d = out.add_operators();
    d->set_operator_id(op.id());
    d->set_operator_name(op.name());
    *d->mutable_service_counts() = serviceCounts(operatorId);
    *d->mutable_gateway_counts() = gatewayCounts(operatorId);
    for (const pb::Difference& x : differences(operatorId)) *d->add_differences() = x;
    for (const pb::JournalEntry& row : m_world.journal.rows())
      if (q(row.operator_id()) == operatorId && onDay(row.at())) *d->add_actions() = row;
    for (const pb::Anomaly& a : m_world.anomalies)
      if (q(a.operator_id()) == operatorId && onDay(a.at())) *d->add_anomalies() = a;
    d->set_relay_connected(!m_gatewayOffline);
    d->set_relay_licensed_groups(m_world.relayLicensedGroups.value(operatorId));
    d->set_gateway_source(m_gatewayOffline ? "last known view" : "gateway admin API");
    *d->mutable_gateway_as_of() = ts(call.now);
  }
  const pb::JournalEntry* head = nullptr;
  for (const pb::JournalEntry& row : m_world.journal.rows())
    if (fromTs(row.at()) < dayEnd) head = &row;
  if (head) {
    out.mutable_chain()->set_seq(head->seq());
    out.mutable_chain()->set_hash(head->hash());
    *out.mutable_chain()->mutable_at() = head->at();
  }
  *out.mutable_chain_verdict() = chainVerdict(call, 0, {});
  for (const pb::CredentialChange& c : m_world.credentialChanges)
    if (onDay(c.at())) *out.add_credential_changes() = c;
  *out.mutable_release() = m_world.release;
  out.set_service_reachable(true);
  out.set_frozen(m_world.frozen);
  return out;
}

pb::Reconciliation FakeStore::runReconciliation(const FakeActor& actor,
                                                const pb::RunReconciliationRequest& request) {
  const Call call = begin(actor);
  requireOwner(call);
  const QString key = q(request.meta().idempotency_key());
  const std::string fingerprint = FakeIdempotency::fingerprint("RunReconciliation", request);
  if (auto replay = m_idempotency.replay<pb::Reconciliation>(call.actor.operatorId, key, fingerprint))
    return *replay;

  pb::Reconciliation run;
  *run.mutable_meta() = responseMeta(call);
  run.set_id(s(newId("rec_")));
  run.set_operator_id(s(call.actor.operatorId));
  *run.mutable_at() = ts(call.now);
  int service = 0;
  for (const Device& d : std::as_const(m_world.devices))
    service += q(d.operator_id()) == call.actor.operatorId && !isFinal(d.status());
  run.set_service_devices(service);
  run.set_gateway_reachable(!m_gatewayOffline);
  if (!m_gatewayOffline) {
    int enforced = 0;
    for (const GwDevice& d : m_world.gateways.value(call.actor.operatorId)) enforced += !isFinal(d.status);
    run.set_gateway_devices(enforced);
    for (const pb::Difference& d : differences(call.actor.operatorId)) *run.add_differences() = d;
  }
  journal(call, QStringLiteral("reconciliation.run"), QStringLiteral("reconciliation"), q(run.id()), {}, {},
          m_gatewayOffline ? QStringLiteral("gateway unreachable")
                           : QStringLiteral("%1 difference(s)").arg(run.differences_size()));
  if (request.propose_repair() && run.differences_size() > 0) {
    *run.mutable_repair_proposal() = openProposal(
        call, QStringLiteral("reconciliation.repair"), q(run.id()),
        QStringLiteral("Repair %1 difference(s) on %2: push the service's records to the gateway")
            .arg(run.differences_size())
            .arg(call.actor.operatorId),
        FakeProposalAction{.kind = FakeProposalAction::Kind::Repair, .request = {}, .subject = q(run.id())},
        false);
  }
  m_world.reconciliations.prepend(run);
  m_idempotency.remember(call.actor.operatorId, key, fingerprint, run);
  notify();
  return run;
}

pb::ListReconciliationsResponse FakeStore::listReconciliations(
    const FakeActor& actor, const pb::ListReconciliationsRequest& request) {
  const Call call = begin(actor);
  requireOwner(call);
  const int offset = pageOffset(request.page_token());
  const int size = pageSize(request.page_size(), 50, 200);
  pb::ListReconciliationsResponse out;
  *out.mutable_meta() = responseMeta(call);
  const QList<pb::Reconciliation>& runs = m_world.reconciliations;
  for (int i = offset; i < runs.size() && i < offset + size; ++i) *out.add_runs() = runs.at(i);
  if (offset + size < runs.size()) out.set_next_page_token(s(pageToken(offset + size)));
  return out;
}

pb::ChainVerdict FakeStore::verifyJournalChain(const FakeActor& actor,
                                               const pb::VerifyJournalChainRequest& request) {
  const Call call = begin(actor);
  requireOwner(call);
  if (request.from_seq() < 0) refuse(kInvalidArgument, QStringLiteral("from seq must not be negative"));
  if (request.from_seq() > m_world.journal.headSeq())
    refuse(kOutOfRange, QStringLiteral("from seq %1 is past the head (#%2)")
                            .arg(request.from_seq())
                            .arg(m_world.journal.headSeq()));
  return chainVerdict(call, request.from_seq(), q(request.expected_hash()));
}

pb::ListCredentialsResponse FakeStore::listCredentials(const FakeActor& actor,
                                                       const pb::ListCredentialsRequest& request) {
  const Call call = begin(actor);
  requireOwner(call);
  pb::ListCredentialsResponse out;
  *out.mutable_meta() = responseMeta(call);
  for (pb::Credential c : m_world.credentials) {
    if (c.status() == "active" && fromTs(c.expires_at()) <= call.now) c.set_status("expired");
    if (request.include_revoked() || c.status() == "active") *out.add_credentials() = c;
  }
  return out;
}

pb::Release FakeStore::getRelease(const FakeActor& actor, const pb::GetReleaseRequest&) {
  const Call call = begin(actor);
  requireOwner(call);
  return m_world.release;
}

pb::GatewayView FakeStore::readGateway(const FakeActor& actor, const pb::ReadGatewayRequest&) {
  const Call call = begin(actor);
  requireOwner(call);
  const pb::Operator* op = operatorRecord(call.actor.operatorId);
  pb::GatewayView out;
  *out.mutable_meta() = responseMeta(call);
  out.set_operator_id(op->id());
  out.set_gateway_address(op->gateway_address());
  out.set_reachable(!m_gatewayOffline);
  *out.mutable_read_at() = ts(call.now);
  if (m_gatewayOffline) return out;
  const QHash<QString, GwDevice> view = m_world.gateways.value(call.actor.operatorId);
  const FakeGatewayAdmin::Input input{
      .gateway = op,
      .devices = &view,
      .packages = &m_world.packages,
      .licensedGroups = m_world.relayLicensedGroups.value(call.actor.operatorId),
      .now = call.now,
      .upSince = m_startedAt.addSecs(-3 * 86400 - 7260)};
  out.set_status_json(FakeGatewayAdmin::status(input));
  out.set_devices_json(FakeGatewayAdmin::devices(input));
  out.set_licences_json(FakeGatewayAdmin::licences(input));
  return out;
}

FakeStore::Proposal FakeStore::ownerAction(const FakeActor& actor, const google::protobuf::Message& request,
                                           const pb::RequestMeta& meta, const QString& reason,
                                           const char* method, const QString& action, const QString& summary,
                                           FakeProposalAction::Kind kind) {
  const Call call = begin(actor);
  requireOwner(call);
  const QString key = q(meta.idempotency_key());
  const std::string fingerprint = FakeIdempotency::fingerprint(method, request);
  if (auto replay = m_idempotency.replay<Proposal>(call.actor.operatorId, key, fingerprint)) return *replay;
  if (kind == FakeProposalAction::Kind::Freeze && m_world.frozen)
    refuse(ApiException::kFailedPrecondition, QStringLiteral("the service is already frozen"),
           pb::ERROR_REASON_INVALID_STATE);
  if (kind == FakeProposalAction::Kind::Unfreeze && !m_world.frozen)
    refuse(ApiException::kFailedPrecondition, QStringLiteral("the service is not frozen"),
           pb::ERROR_REASON_INVALID_STATE);
  if (kind == FakeProposalAction::Kind::RevokeAppCredentials && m_world.appCredentialsRevoked)
    refuse(ApiException::kFailedPrecondition,
           QStringLiteral("the application credentials are already revoked"), pb::ERROR_REASON_INVALID_STATE);
  for (const Proposal& p : std::as_const(m_world.ownerProposals))
    if (p.state() == pb::PROPOSAL_STATE_PROPOSED && q(p.action()) == action)
      refuse(ApiException::kFailedPrecondition,
             QStringLiteral("%1 is already proposed (%2) and waiting for a decision").arg(action, q(p.id())),
             pb::ERROR_REASON_INVALID_STATE);
  const Proposal proposal =
      openProposal(call, action, {}, summary, FakeProposalAction{.kind = kind, .request = {}, .subject = {}},
                   true, reason);
  m_idempotency.remember(call.actor.operatorId, key, fingerprint, proposal);
  notify();
  return proposal;
}

FakeStore::Proposal FakeStore::freeze(const FakeActor& actor, const pb::FreezeRequest& request) {
  return ownerAction(actor, request, request.meta(), q(request.reason()), "Freeze",
                     QStringLiteral("service.freeze"),
                     QStringLiteral("Freeze the activation service: every write refused, viewing untouched"),
                     FakeProposalAction::Kind::Freeze);
}

FakeStore::Proposal FakeStore::unfreeze(const FakeActor& actor, const pb::UnfreezeRequest& request) {
  return ownerAction(actor, request, request.meta(), q(request.reason()), "Unfreeze",
                     QStringLiteral("service.unfreeze"),
                     QStringLiteral("Leave safe mode: the activation service accepts writes again"),
                     FakeProposalAction::Kind::Unfreeze);
}

FakeStore::Proposal FakeStore::revokeApplicationCredentials(
    const FakeActor& actor, const pb::RevokeApplicationCredentialsRequest& request) {
  return ownerAction(actor, request, request.meta(), q(request.reason()), "RevokeApplicationCredentials",
                     QStringLiteral("credentials.revoke_application"),
                     QStringLiteral("Revoke the application credentials: the operator console is cut off; "
                                    "gateways keep enforcing"),
                     FakeProposalAction::Kind::RevokeAppCredentials);
}

pb::ListOwnerProposalsResponse FakeStore::listOwnerProposals(const FakeActor& actor,
                                                             const pb::ListOwnerProposalsRequest& request) {
  const Call call = begin(actor);
  requireOwner(call);
  QList<int> states(request.state().begin(), request.state().end());
  pb::ListOwnerProposalsResponse out;
  *out.mutable_meta() = responseMeta(call);
  for (const Proposal& p : std::as_const(m_world.ownerProposals))
    if (states.isEmpty() || states.contains(p.state())) *out.add_proposals() = p;
  return out;
}

FakeStore::Proposal FakeStore::decideOwnerProposal(const FakeActor& actor,
                                                   const pb::DecideOwnerProposalRequest& request) {
  const Call call = begin(actor);
  requireOwner(call);
  const QString key = q(request.meta().idempotency_key());
  const std::string fingerprint = FakeIdempotency::fingerprint("DecideOwnerProposal", request);
  if (auto replay = m_idempotency.replay<Proposal>(call.actor.operatorId, key, fingerprint)) return *replay;
  const Proposal decided = decide(call, m_world.ownerProposals, request.proposal_id(), request.approve(),
                                  q(request.reason()), true);
  m_idempotency.remember(call.actor.operatorId, key, fingerprint, decided);
  return decided;
}
