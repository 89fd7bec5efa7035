/*
 * Sets up the in-memory service, signs users in and holds the checks and traces that requests
 * share. A sign-in yields a token that stands for an actor; admit turns an actor into a Call with
 * one request id and one time, and the helpers take that Call so that the response, the record and
 * the journal row agree. Refusals go through R::refuse, which the code relies on not to return:
 * pointers are used right after a check that refuses null. The world, the clock and the random
 * generator are shared by all of it, so the order of random draws affects the ids and times that
 * follow.
 */
#include "fake/fake_store.h"

#include <QRegularExpression>

#include <google/protobuf/util/json_util.h>

#include "core/api_exception.h"
#include "core/roles.h"
#include "fake/fake_records.h"
#include "fake/fake_rules.h"
#include "fake/fake_seed.h"

namespace pb = varnet::activation::v1;

using R = FakeRecords;

namespace {

// Holds 32 characters, the digits and the lower-case letters without i, l, o and u. newId draws an
// index below 32, so the two must change together.
const char kIdAlphabet[] = "0123456789abcdefghjkmnpqrstvwxyz";

bool isSixDigits(const QString& code) {
  static const QRegularExpression pattern(QStringLiteral("^\\d{6}$"));
  return pattern.match(code).hasMatch();
}

}  // namespace

FakeStore::FakeStore(QObject* parent) : FakeStore(FakeStoreOptions{}, parent) {}

// The generator is seeded from the member, as the parameter has been moved from by then; this
// relies on m_options being declared before m_random. The world then comes from one of three
// sources: handed in ready-made, only the directory with the history left for later, or seeded in
// full.
FakeStore::FakeStore(FakeStoreOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_random(m_options.seed) {
  // Has to come before the first call of now(), which calls the clock without checking it.
  if (!m_options.clock) m_options.clock = [] { return QDateTime::currentDateTimeUtc(); };
  m_startedAt = now();
  if (m_options.world) {
    m_world = std::move(*m_options.world);
    // Drops the moved-from world, so the options do not keep an empty shell of it.
    m_options.world.reset();
  } else if (m_options.historyLater) {
    FakeSeed::fillDirectory(m_world);
    m_historyPending = true;
  } else {
    FakeSeed::fill(m_world, m_startedAt, m_random);
  }
  m_nextActivityAt = m_startedAt.addSecs(15);
  // With the history pending this is left to ensureHistory, which schedules the pairings once the
  // history is in place.
  if (!m_historyPending) scheduleFirstPairings();
  m_nextProposalAt = m_startedAt.addSecs(kFirstProposalAfterSeconds);
  // Fires once per arming, so armTimer has to be called again for further work.
  m_timer.setSingleShot(true);
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, &FakeStore::tick);
  armTimer();
}

FakeStore::~FakeStore() = default;

// The flag is cleared first, so a second call, even one made by a listener of changed(), returns
// at once. The history is built up to the store's start, not to the moment of this call.
void FakeStore::ensureHistory() {
  if (!m_historyPending) return;
  m_historyPending = false;
  FakeSeed::fillHistory(m_world, m_startedAt, m_random);
  scheduleFirstPairings();
  armTimer();
  emit changed();
}

// Each operator gets its own delay of 40 to 89 seconds, as the upper bound is exclusive. It counts
// from the start of the store, so when the history is built five minutes late these times have
// already passed.
void FakeStore::scheduleFirstPairings() {
  for (const pb::Operator& op : m_world.operators)
    m_nextPairingAt.insert(R::q(op.id()), m_startedAt.addSecs(m_random.bounded(40, 90)));
}

// Rounds the seconds down, also before 1970, because a protobuf Timestamp needs nanos that are not
// negative. For -1 ms, (-1 - 999) / 1000 gives -1 second, and the remaining 999 ms become
// 999000000 nanos.
FakeStore::Timestamp FakeStore::ts(const QDateTime& time) {
  Timestamp out;
  const qint64 ms = time.toMSecsSinceEpoch();
  out.set_seconds(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  out.set_nanos(int((ms - out.seconds() * 1000) * 1000000));
  return out;
}

// Anything finer than a millisecond is cut off. An unset timestamp gives the start of 1970, not an
// invalid time, so callers have to check for presence themselves.
QDateTime FakeStore::fromTs(const Timestamp& ts) {
  return QDateTime::fromMSecsSinceEpoch(ts.seconds() * 1000 + ts.nanos() / 1000000, Qt::UTC);
}

// Printed without whitespace, so a record takes one compact line in the journal.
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

FakeDemoIdentities FakeStore::identities() const {
  FakeDemoIdentities out;
  for (const pb::Operator& op : m_world.operators)
    out.operators.append(FakeDemoIdentities::Operator{
        .id = R::q(op.id()), .name = R::q(op.name()), .requiresApprover = requiresApprover(R::q(op.id()))});
  for (const FakeUser& u : m_world.users)
    out.users.append(
        FakeDemoIdentities::User{.name = u.name, .role = u.role, .owner = Roles::isOwner(u.role)});
  return out;
}

// Hands out a copy, which stays as it was when the store changes the device later.
std::optional<FakeStore::Device> FakeStore::device(const QString& deviceId) const {
  const auto it = m_world.devices.constFind(deviceId);
  if (it == m_world.devices.constEnd()) return std::nullopt;
  return *it;
}

// ---------------------------------------------------------------------------------------------
// Sign-in

SessionState FakeStore::login(const LoginRequest& request) {
  // The checks run in a fixed order: operator, user and password, one-time code, then revoked
  // credentials. The first that fails decides the message.
  const pb::Operator* op = operatorRecord(request.operatorId);
  if (!op)
    R::refuse(ApiException::kUnauthenticated,
              QStringLiteral("unknown operator \"%1\"").arg(request.operatorId));
  const FakeUser* user = nullptr;
  for (const FakeUser& u : m_world.users)
    if (u.name == request.user) user = &u;
  // An unknown user and an empty password get the same answer. The demo keeps no passwords to
  // compare, so one that is not empty will do.
  if (!user || request.password.isEmpty())
    R::refuse(ApiException::kUnauthenticated, QStringLiteral("invalid user or password"));
  // Only the form is checked: 000000 passes as well as 123456, while 12345 is refused.
  if (!isSixDigits(request.totp))
    R::refuse(ApiException::kUnauthenticated, QStringLiteral("invalid one-time code"));
  // Owners can still sign in after the revocation, since it cuts off the console's roles and not
  // the owners' own service.
  if (m_world.appCredentialsRevoked && !Roles::isOwner(user->role))
    R::refuse(ApiException::kUnauthenticated, QStringLiteral("application credentials revoked"));

  const QDateTime at = now();
  const FakeActor actor{.operatorId = request.operatorId,
                        .subject = user->name,
                        .role = user->role,
                        .remoteAddr = user->address};
  const FakeTokens::Issued issued = m_tokens.issue(actor, at);
  // Marks the user's active credentials as used now, from the user's address. A subject matches as
  // the bare name, as the owners have it, or as name@operator: a sign-in to demo-a touches
  // name@demo-a but not name@demo-b.
  for (pb::Credential& c : m_world.credentials) {
    if (c.status() != "active" || (R::q(c.subject()) != user->name &&
                                   R::q(c.subject()) != user->name + QLatin1Char('@') + request.operatorId))
      continue;
    *c.mutable_last_used() = ts(at);
    c.set_last_used_from(R::s(user->address));
  }
  return SessionState{.accessToken = issued.accessToken,
                      .refreshToken = issued.refreshToken,
                      .expiresAt = issued.expiresAt,
                      .operatorId = request.operatorId,
                      .operatorName = R::q(op->name()),
                      .subject = user->name,
                      .role = user->role};
}

// Checks the revocation again, so a console session begun before it cannot be prolonged. The check
// comes after the renewal because the role is known only from the actor that the renewal returns.
SessionState FakeStore::refresh(const QString& refreshToken) {
  const auto renewed = m_tokens.refresh(refreshToken, now());
  if (!renewed) R::refuse(ApiException::kUnauthenticated, QStringLiteral("refresh token unknown or expired"));
  const auto& [issued, actor] = *renewed;
  if (m_world.appCredentialsRevoked && !Roles::isOwner(actor.role))
    R::refuse(ApiException::kUnauthenticated, QStringLiteral("application credentials revoked"));
  const pb::Operator* op = operatorRecord(actor.operatorId);
  // The operator's record may be missing here, unlike in login, and its name is then left empty.
  return SessionState{.accessToken = issued.accessToken,
                      .refreshToken = issued.refreshToken,
                      .expiresAt = issued.expiresAt,
                      .operatorId = actor.operatorId,
                      .operatorName = op ? R::q(op->name()) : QString(),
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
// What every request shares

FakeStore::Call FakeStore::admit(const FakeActor& actor, Audience audience) {
  // An empty subject means the request came without a signed-in caller.
  if (actor.subject.isEmpty())
    R::refuse(ApiException::kUnauthenticated, QStringLiteral("missing bearer token"));
  if (!operatorRecord(actor.operatorId))
    R::refuse(ApiException::kPermissionDenied,
              QStringLiteral("unknown operator \"%1\"").arg(actor.operatorId),
              pb::ERROR_REASON_WRONG_OPERATOR);
  // Done before the request is handled, so it does not meet a proposal whose time has run out. It
  // also precedes the role checks, so even a request refused below can bring proposals to their
  // expiry.
  expireProposals();
  switch (audience) {
    case Audience::Owner:
      if (!Roles::isOwner(actor.role))
        R::refuse(ApiException::kPermissionDenied,
                  QStringLiteral("the assurance service is for the auditor and witness roles, not %1")
                      .arg(actor.role));
      break;
    // Both audiences lose access once the application credentials are revoked, owners excepted.
    // Operator then also demands the agent or approver role, so an owner may read through Console
    // but is refused an operating request.
    case Audience::Operator:
    case Audience::Console:
      if (m_world.appCredentialsRevoked && !Roles::isOwner(actor.role))
        R::refuse(ApiException::kPermissionDenied,
                  QStringLiteral("the application credentials were revoked by the owners; the operator "
                                 "console is cut off"));
      if (audience == Audience::Operator && actor.role != QLatin1String(Roles::kAgent) &&
          actor.role != QLatin1String(Roles::kApprover))
        R::refuse(
            ApiException::kPermissionDenied,
            QStringLiteral("the %1 role watches the service and never operates devices").arg(actor.role));
      break;
  }
  // The time is taken once, so that everything the request leaves behind carries the same moment.
  Call call{.actor = actor, .requestId = newId("req_"), .now = now()};
  if (call.actor.remoteAddr.isEmpty()) {
    call.actor.remoteAddr = QStringLiteral("10.0.0.5");
    for (const FakeUser& u : m_world.users)
      if (u.name == actor.subject) call.actor.remoteAddr = u.address;
  }
  return call;
}

void FakeStore::requireWritable() const {
  if (m_world.frozen)
    R::refuse(ApiException::kFailedPrecondition,
              QStringLiteral("the service is frozen by its owners: every write is refused"),
              pb::ERROR_REASON_FROZEN);
}

// The order decides the refusal: a device that is unknown or another operator's comes first, then
// one in a final state, and only then the version. A stale caller thus learns that a device is
// finished before hearing of a version mismatch.
void FakeStore::checkBasedOn(const Call& call, const BasedOn& basedOn) const {
  const Device& device = deviceFor(call, basedOn.deviceId);
  FakeRules::checkNotFinal(device);
  FakeRules::checkVersion(device, basedOn.expectedVersion);
}

pb::ResponseMeta FakeStore::responseMeta(const Call& call) const {
  pb::ResponseMeta meta;
  meta.set_request_id(R::s(call.requestId));
  *meta.mutable_served_at() = ts(call.now);
  return meta;
}

// An unknown device is not found, while another operator's is denied with a reason of its own, so
// callers can tell the two apart.
const FakeStore::Device& FakeStore::deviceFor(const Call& call, const QString& deviceId) const {
  const auto it = m_world.devices.constFind(deviceId);
  if (it == m_world.devices.constEnd())
    R::refuse(ApiException::kNotFound, QStringLiteral("device %1 not found").arg(deviceId));
  if (R::q(it->operator_id()) != call.actor.operatorId)
    R::refuse(ApiException::kPermissionDenied,
              QStringLiteral("device %1 belongs to another operator").arg(deviceId),
              pb::ERROR_REASON_WRONG_OPERATOR);
  return *it;
}

FakeStore::Device FakeStore::changeDevice(const Call& call, const QString& deviceId,
                                          const DeviceChange& change) {
  // The change is applied to a copy. If apply throws, the stored record, its version and the
  // journal stay as they were.
  Device device = deviceFor(call, deviceId);
  const Device before = device;
  change.apply(device);
  // Raised by one for each change, so a caller that still expects version 7 no longer matches a
  // record now at 8.
  device.set_version(device.version() + 1);
  // The gateway has not seen the new state yet, and an error from an earlier push says nothing
  // about this one.
  device.mutable_push()->set_state(pb::PUSH_STATE_PENDING);
  device.mutable_push()->clear_last_error();
  // Stored before the sync is scheduled, since that is handed only the id. The event goes out
  // last, when the record and its journal row are both in place.
  m_world.devices.insert(deviceId, device);
  scheduleSync(deviceId);
  journalDevice(call, change.action, before, device, change.reason);
  emitEvent(change.event, device);
  return device;
}

// Operator, actor, request id, address and time are taken from the Call, so rows written by one
// request can be matched by its id.
void FakeStore::journal(const Call& call, const QString& action, const QString& subjectType,
                        const QString& subjectId, const std::string& before, const std::string& after,
                        const QString& reason) {
  pb::JournalEntry row;
  row.set_operator_id(R::s(call.actor.operatorId));
  row.set_actor(R::s(call.actor.subject));
  row.set_action(R::s(action));
  row.set_subject_type(R::s(subjectType));
  row.set_subject_id(R::s(subjectId));
  row.set_before_json(before);
  row.set_after_json(after);
  row.set_reason(R::s(reason));
  row.set_request_id(R::s(call.requestId));
  row.set_remote_addr(R::s(call.actor.remoteAddr));
  *row.mutable_at() = ts(call.now);
  m_world.journal.append(std::move(row));
}

void FakeStore::journalDevice(const Call& call, const QString& action, const Device& before,
                              const Device& after, const QString& reason) {
  journal(call, action, QStringLiteral("device"), R::q(after.id()),
          before.id().empty() ? std::string() : deviceJson(before), deviceJson(after), reason);
}

// Returns a pointer into the operator's list, good only until that list changes. The lookup with
// [] also creates an empty list for an operator that had none.
FakePairing* FakeStore::pairingFor(const QString& operatorId, const QString& code) {
  for (FakePairing& p : m_world.pairings[operatorId])
    if (R::q(p.pairing.code()) == code) return &p;
  return nullptr;
}

void FakeStore::countFailedAttempt(const QString& operatorId, const QString& code) {
  FakePairing* pairing = pairingFor(operatorId, code);
  // A code that is not in the list is not counted. With a limit of 5, the first four failures
  // return here and the fifth goes on to withdraw the code.
  if (!pairing || ++pairing->failedAttempts < kPairingAttempts) return;
  // From here on the pointer found above must not be used, as its entry is gone.
  m_world.pairings[operatorId].removeIf([&](const FakePairing& p) { return R::q(p.pairing.code()) == code; });
  addAnomaly(
      QStringLiteral("pairing.attempts_exhausted"), operatorId, code,
      QStringLiteral("%1 failed tries on one pairing code; the code was withdrawn").arg(kPairingAttempts));
  notify();
}

// Takes the time from the clock because it is not given a Call. New anomalies go to the front of
// the list.
void FakeStore::addAnomaly(const QString& kind, const QString& operatorId, const QString& subject,
                           const QString& detail) {
  pb::Anomaly a;
  a.set_kind(R::s(kind));
  a.set_operator_id(R::s(operatorId));
  a.set_subject(R::s(subject));
  a.set_detail(R::s(detail));
  *a.mutable_at() = ts(now());
  m_world.anomalies.prepend(a);
}

const pb::Operator* FakeStore::operatorRecord(const QString& operatorId) const {
  for (const pb::Operator& op : m_world.operators)
    if (R::q(op.id()) == operatorId) return &op;
  return nullptr;
}

// Ten characters of 32 kinds give 2^50 possible ids, and no check for duplicates is made. Each id
// takes ten draws from the store's generator, so making one more shifts what is drawn afterwards
// for the same seed.
QString FakeStore::newId(const char* prefix) {
  QString out = QLatin1String(prefix);
  for (int i = 0; i < 10; ++i) out += QLatin1Char(kIdAlphabet[m_random.bounded(32)]);
  return out;
}

void FakeStore::notify() {
  emit changed();
}
