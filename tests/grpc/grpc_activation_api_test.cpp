/*
 * Drives the activation API against an in-process gRPC server and checks both ends: what the
 * caller gets back and what the server recorded. Unary tests settle a call and then decode its
 * recorded request. Watch tests that need a particular stream replace the default script; the
 * backlog ones use a HeldStream, which withholds its events until a Subscriber is connected. They
 * release it while the UI thread is kept out of its event loop, so nothing can be handed over
 * meanwhile. The reader's open and stop counts are static and shared between tests, so stops are
 * compared with a count taken beforehand.
 */
#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <thread>

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include "activation/v1/activation.pb.h"
#include "api/activation_api.h"
#include "api/device_watch.h"
#include "backend_fixture.h"
#include "grpc/device_watch_reader.h"
#include "settle.h"

namespace v1 = varnet::activation::v1;

namespace {

// Call::method holds the full gRPC path, so comparisons need this prefix with the method name
// appended; a bare name would match nothing.
const std::string kService = "/varnet.activation.v1.ActivationService/";

// Answers each method with an empty message of its type; ListPackages out of order; the watch
// with three events and then silence.
GrpcTestServer::Reply serve(const GrpcTestServer::Call& call) {
  if (call.method == kService + "ListPackages") {
    v1::ListPackagesResponse answer;
    // The order 3, 1, 2 is neither ascending nor descending, so neither passing it through nor
    // reversing it gives 1, 2, 3.
    for (const int position : {3, 1, 2}) {
      auto* package = answer.add_packages();
      package->set_id("pkg-" + std::to_string(position));
      package->set_position(position);
    }
    return GrpcTestServer::answer(answer);
  }
  if (call.method == kService + "WatchDevices") {
    const auto request = BackendFixture::request<v1::WatchDevicesRequest>(call);
    std::vector<std::string> events;
    // Goes on from where the client says it stopped: from_seq 41 gives 42, 43 and 44, so a wrong
    // from_seq shows in the seqs received.
    for (qint64 seq = request.from_seq() + 1; seq <= request.from_seq() + 3; ++seq) {
      v1::DeviceEvent event;
      event.set_seq(seq);
      event.set_kind("device.updated");
      events.push_back(event.SerializeAsString());
    }
    return GrpcTestServer::hold(std::move(events));
  }
  // Every other answer type parses from zero bytes.
  GrpcTestServer::Reply reply;
  // One empty message rather than none: a unary call that ends OK without a message fails at the
  // client.
  reply.messages = {std::string()};
  return reply;
}

// Keeps the UI thread out of its event loop until ready holds, as a thread busy elsewhere does;
// false if it does not within 20 s.
bool holdUiThreadUntil(const std::function<bool()>& ready) {
  QDeadlineTimer deadline(20'000);
  // The condition is tested before the deadline, so one that already holds succeeds without
  // sleeping. The QTRY macros would not do here: they process events while they wait, which would
  // let the backlog be handed over.
  while (!ready()) {
    if (deadline.hasExpired()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A stream of count events, seq 1 to count, for the devices deviceOf names; each record's version
// is its event's seq, and the flapping device is suspended in every other group of four events.
std::vector<v1::DeviceEvent> deviceEvents(int count, const std::function<std::string(int)>& deviceOf,
                                          const std::string& flapping = {}) {
  std::vector<v1::DeviceEvent> out;
  for (int seq = 1; seq <= count; ++seq) {
    v1::DeviceEvent event;
    event.set_seq(seq);
    event.set_kind(seq % 3 ? "push.retry" : "push.synced");
    v1::Device* device = event.mutable_device();
    device->set_id(deviceOf(seq));
    device->set_version(seq);
    // With ids from seq % 4, dev-3 gets seqs 3, 7, 11 and so on; seq / 4 is then 0, 1, 2, so it is
    // active, suspended, active, changing at each of its events. Without a flapping device the
    // default empty name matches none of the ids the tests make, and the devices stay active.
    device->set_status(device->id() == flapping && (seq / 4) % 2 ? v1::DEVICE_STATUS_SUSPENDED
                                                                 : v1::DEVICE_STATUS_ACTIVE);
    out.push_back(event);
  }
  return out;
}

// A watch's script that sends the events once the test lets it, and then ends the stream (or, held
// open, leaves it open until the client cancels).
struct HeldStream {
  // Encodes the events up front, so the server's thread only reads finished bytes. released is
  // taken from release, which works because release is declared first and members are initialised
  // in order of declaration.
  explicit HeldStream(const std::vector<v1::DeviceEvent>& events, bool holdOpen = false)
      : encoded(std::make_shared<std::vector<std::string>>()),
        released(release.get_future().share()),
        holdOpen(holdOpen) {
    for (const v1::DeviceEvent& event : events) encoded->push_back(event.SerializeAsString());
  }
  // A failed check must not leave the server's thread waiting.
  ~HeldStream() { letGo(); }
  void letGo() {
    // Setting a promise twice throws, and the destructor calls this again after a test already
    // did; the exchange turns the second call into nothing. let is a plain flag, so this is for
    // the test's thread only.
    if (!std::exchange(let, true)) release.set_value();
  }
  GrpcTestServer::Script script() {
    // The lambda holds its own shares of the bytes and the future, not a pointer to this object,
    // since the server keeps the script after the test's HeldStream is gone. The wait blocks a
    // server thread before a header or event is sent.
    return [encoded = encoded, released = released, holdOpen = holdOpen](const GrpcTestServer::Call&) {
      released.wait();
      GrpcTestServer::Reply reply;
      reply.stream = encoded;
      reply.holdOpen = holdOpen;
      return reply;
    };
  }

  std::shared_ptr<std::vector<std::string>> encoded;
  std::promise<void> release;
  std::shared_future<void> released;
  bool holdOpen;
  bool let = false;
};

// What a subscriber took in: the last record of each device, every seq, and the service's events
// that the handed-over ones stand for.
struct Subscriber {
  // The connections capture this, so a Subscriber must stay where it was built; a copy would take
  // in nothing. Connect it before the stream is let go, or its counts fall short.
  explicit Subscriber(DeviceWatch* watch) {
    QObject::connect(
        watch, &DeviceWatch::received, watch, [this](const v1::DeviceEvent& event, qint64 count) {
          if (ended) afterEnd = true;
          ++delivered;
          // count is how many of the service's events this one stands for, so the sum must match
          // the number sent even when few are delivered.
          events += count;
          increasing = increasing && event.seq() > lastSeq;
          lastSeq = event.seq();
          // Must come before the assignment below, which replaces the version it compares with.
          // The first event of a device meets a default record of version 0, so versions have to
          // start at 1 or higher. Once false, the flag stays false.
          increasingPerDevice = increasingPerDevice && event.seq() > records[event.device().id()].version();
          records[event.device().id()] = event.device();
        });
    QObject::connect(watch, &DeviceWatch::completed, watch, [this] { ended = true; });
    QObject::connect(watch, &DeviceWatch::failed, watch, [this] { ended = true; });
  }

  // The newest record of every device in the stream, as the subscriber holds it.
  bool holdsTheNewestOf(const std::vector<v1::DeviceEvent>& sent) const {
    // Later events overwrite earlier ones, so the last in the vector counts as the newest. Both
    // sides are compared as encoded bytes, as protobuf messages have no equality operator; a
    // device missing or extra on one side also makes the maps differ.
    std::map<std::string, std::string> newest;
    for (const v1::DeviceEvent& event : sent)
      newest[event.device().id()] = event.device().SerializeAsString();
    std::map<std::string, std::string> held;
    for (const auto& [id, device] : records) held[id] = device.SerializeAsString();
    return held == newest;
  }

  std::map<std::string, v1::Device> records;
  qint64 events = 0;
  int delivered = 0;
  qint64 lastSeq = 0;
  bool increasing = true;
  bool increasingPerDevice = true;
  bool ended = false;
  bool afterEnd = false;
};

}  // namespace

class GrpcActivationApiTest final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void listsAskForFixedPageSizes();
  void setPackageAlwaysReplacesAddOns();
  void listPackagesSortsByPosition();
  void writesCarryTheScreensKeyOrAFreshOne();
  void writesFillTheirFields();
  void watchDeliversEventsAndStopsWhenCancelled();
  void watchFailureArrivesAsApiException();
  void watchOpensWithTheServicesHeaders_data();
  void watchOpensWithTheServicesHeaders();
  void watchCancelledBeforeItOpensNeverOpens();
  void laggingUiThreadGetsTheNewestRecordOfEachDeviceOnce();
  void manyDevicesStopTheReadsUntilTheUiThreadTakesThem();
  void cancelWhileReadsAreStoppedEndsTheStream();
  void endThatFillsTheBacklogResumesNoFinishedReader();
  void destroyingTheBackendEndsTheWatch_data();
  void destroyingTheBackendEndsTheWatch();

 private:
  std::unique_ptr<BackendFixture> m_fixture;
  // Borrowed from the fixture's backend and taken anew in init; not to be used once that backend
  // is gone.
  ActivationApi* m_api = nullptr;
};

// Qt Test runs this before each test function and each data row, so each starts with an empty call
// list and the default script. The operator op-a and the token t1 reappear in the checks on what
// the server received.
void GrpcActivationApiTest::init() {
  m_fixture = std::make_unique<BackendFixture>(serve);
  m_fixture->session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("t1")));
  m_api = m_fixture->backend->activation();
}

void GrpcActivationApiTest::cleanup() {
  // Without this, the next init would build its new fixture before the assignment destroyed the
  // old one, and two servers and backends would overlap.
  m_fixture.reset();
}

void GrpcActivationApiTest::listsAskForFixedPageSizes() {
  // Callers pass no page size; the API sets it for each list: 25 devices, 50 journal entries, 100
  // proposals. A read carries no idempotency key, so that field has to arrive empty.
  QVERIFY(!settle(m_api->listDevices(QStringLiteral("page-2"),
                                     {v1::DEVICE_STATUS_ACTIVE, v1::DEVICE_STATUS_DORMANT}))
               .error);
  QVERIFY(!settle(m_api->listJournal(QStringLiteral("dev-1"))).error);
  QVERIFY(!settle(m_api->listProposals({v1::PROPOSAL_STATE_PROPOSED})).error);

  const auto devices = BackendFixture::request<v1::ListDevicesRequest>(
      m_fixture->activation.calls(kService + "ListDevices").at(0));
  QCOMPARE(devices.page_size(), 25);
  QCOMPARE(devices.page_token(), std::string("page-2"));
  QCOMPARE(devices.status_size(), 2);
  QCOMPARE(devices.status(1), v1::DEVICE_STATUS_DORMANT);
  // No account was given in the first call, so the field must be empty; the second call then shows
  // that acct-7 comes from its argument.
  QCOMPARE(devices.account_id(), std::string());
  QCOMPARE(devices.meta().idempotency_key(), std::string());
  QVERIFY(!settle(m_api->listDevices({}, {}, QStringLiteral("acct-7"))).error);
  const auto ofAccount = BackendFixture::request<v1::ListDevicesRequest>(
      m_fixture->activation.calls(kService + "ListDevices").at(1));
  QCOMPARE(ofAccount.account_id(), std::string("acct-7"));
  QCOMPARE(ofAccount.page_size(), 25);

  const auto journal = BackendFixture::request<v1::ListJournalRequest>(
      m_fixture->activation.calls(kService + "ListJournal").at(0));
  QCOMPARE(journal.page_size(), 50);
  QCOMPARE(journal.from_seq(), 0);
  QCOMPARE(journal.page_token(), std::string());
  QCOMPARE(journal.subject_id(), std::string("dev-1"));
  QCOMPARE(journal.actor(), std::string());

  const auto proposals = BackendFixture::request<v1::ListProposalsRequest>(
      m_fixture->activation.calls(kService + "ListProposals").at(0));
  QCOMPARE(proposals.page_size(), 100);
  QCOMPARE(proposals.page_token(), std::string());
  QCOMPARE(proposals.state_size(), 1);
}

void GrpcActivationApiTest::setPackageAlwaysReplacesAddOns() {
  QVERIFY(!settle(m_api->setPackage({.deviceId = QStringLiteral("dev-1"),
                                     .expectedVersion = 4,
                                     .basePackage = QStringLiteral("base"),
                                     .addons = {},
                                     .reason = QStringLiteral("downgrade"),
                                     .idempotencyKey = QStringLiteral("key-1")}))
               .error);
  const auto request = BackendFixture::request<v1::SetPackageRequest>(
      m_fixture->activation.calls(kService + "SetPackage").at(0));
  // A getter in spite of its name: the field itself is called set_addons. An empty repeated field
  // looks the same on the wire as one never filled, so this flag has to say that the empty list is
  // meant as a replacement.
  QVERIFY(request.set_addons());
  QCOMPARE(request.addons_size(), 0);
  QCOMPARE(request.expected_version(), 4);
  QCOMPARE(request.base_package(), std::string("base"));
  QCOMPARE(request.reason(), std::string("downgrade"));
  QCOMPARE(request.meta().idempotency_key(), std::string("key-1"));
}

void GrpcActivationApiTest::listPackagesSortsByPosition() {
  // The server sends positions 3, 1, 2, so ascending order here can only come from the client's
  // own sort.
  const auto result = settle(m_api->listPackages());
  QVERIFY(!result.error);
  QCOMPARE(result.value->size(), 3);
  QCOMPARE(result.value->at(0).position(), 1);
  QCOMPARE(result.value->at(1).position(), 2);
  QCOMPARE(result.value->at(2).position(), 3);
}

void GrpcActivationApiTest::writesCarryTheScreensKeyOrAFreshOne() {
  // The same decision twice with no key passed: a key is made for each call, so the server sees
  // two separate writes. A key given by the caller, as for suspendDevice below, goes through
  // unchanged, so that a repeat can carry the same one.
  QVERIFY(!settle(m_api->decideProposal(QStringLiteral("p-1"), true, QStringLiteral("ok"))).error);
  QVERIFY(!settle(m_api->decideProposal(QStringLiteral("p-1"), true, QStringLiteral("ok"))).error);
  QVERIFY(!settle(m_api->suspendDevice({.deviceId = QStringLiteral("dev-1"),
                                        .expectedVersion = 2,
                                        .reason = QStringLiteral("r"),
                                        .idempotencyKey = QStringLiteral("held-key")}))
               .error);

  const auto decisions = m_fixture->activation.calls(kService + "DecideProposal");
  QCOMPARE(decisions.size(), std::size_t(2));
  const auto first = BackendFixture::request<v1::DecideProposalRequest>(decisions[0]);
  const auto second = BackendFixture::request<v1::DecideProposalRequest>(decisions[1]);
  // The length of 36 tells a generated key from an empty one, and the next check tells it from a
  // constant.
  QCOMPARE(first.meta().idempotency_key().size(), std::size_t(36));
  QVERIFY(first.meta().idempotency_key() != second.meta().idempotency_key());
  QVERIFY(first.approve());
  // No argument carried the operator; it comes from the signed-in session.
  QCOMPARE(first.meta().operator_id(), std::string("op-a"));

  const auto suspend = BackendFixture::request<v1::SuspendDeviceRequest>(
      m_fixture->activation.calls(kService + "SuspendDevice").at(0));
  QCOMPARE(suspend.meta().idempotency_key(), std::string("held-key"));
}

void GrpcActivationApiTest::writesFillTheirFields() {
  // The idempotency key is left empty in these four writes; the check on activate shows that empty
  // means a generated key of 36 characters.
  QVERIFY(!settle(m_api->activateDevice({.pairingCode = QStringLiteral("123456"),
                                         .basePackage = QStringLiteral("base"),
                                         .addons = {QStringLiteral("sport"), QStringLiteral("film")},
                                         .label = QStringLiteral("Living room"),
                                         .accountRef = QStringLiteral("acct-9"),
                                         .idempotencyKey = {}}))
               .error);
  QVERIFY(!settle(m_api->replaceDevice({.oldDeviceId = QStringLiteral("dev-1"),
                                        .expectedVersion = 3,
                                        .pairingCode = QStringLiteral("654321"),
                                        .reason = v1::REVOKE_REASON_FAULTY,
                                        .reference = QStringLiteral("ticket-7"),
                                        .label = {},
                                        .idempotencyKey = {}}))
               .error);
  QVERIFY(!settle(m_api->revokeDevice({.deviceId = QStringLiteral("dev-1"),
                                       .expectedVersion = 5,
                                       .reason = v1::REVOKE_REASON_STOLEN,
                                       .reference = QStringLiteral("police-1"),
                                       .idempotencyKey = {}}))
               .error);
  // Here reason is free text, while replace and revoke take an enum value and a separate
  // reference.
  QVERIFY(!settle(m_api->removeDevice({.deviceId = QStringLiteral("dev-1"),
                                       .expectedVersion = 6,
                                       .reason = QStringLiteral("gone"),
                                       .idempotencyKey = {}}))
               .error);

  const auto activate = BackendFixture::request<v1::ActivateDeviceRequest>(
      m_fixture->activation.calls(kService + "ActivateDevice").at(0));
  QCOMPARE(activate.pairing_code(), std::string("123456"));
  QCOMPARE(activate.addons_size(), 2);
  QCOMPARE(activate.addons(1), std::string("film"));
  QCOMPARE(activate.label(), std::string("Living room"));
  QCOMPARE(activate.account_ref(), std::string("acct-9"));
  QCOMPARE(activate.meta().idempotency_key().size(), std::size_t(36));

  const auto replace = BackendFixture::request<v1::ReplaceDeviceRequest>(
      m_fixture->activation.calls(kService + "ReplaceDevice").at(0));
  QCOMPARE(replace.old_device_id(), std::string("dev-1"));
  QCOMPARE(replace.reason(), v1::REVOKE_REASON_FAULTY);
  QCOMPARE(replace.reference(), std::string("ticket-7"));
  QCOMPARE(replace.pairing_code(), std::string("654321"));

  const auto revoke = BackendFixture::request<v1::RevokeDeviceRequest>(
      m_fixture->activation.calls(kService + "RevokeDevice").at(0));
  QCOMPARE(revoke.reason(), v1::REVOKE_REASON_STOLEN);
  QCOMPARE(revoke.expected_version(), 5);

  const auto remove = BackendFixture::request<v1::RemoveDeviceRequest>(
      m_fixture->activation.calls(kService + "RemoveDevice").at(0));
  QCOMPARE(remove.expected_version(), 6);
  QCOMPARE(remove.reason(), std::string("gone"));
}

void GrpcActivationApiTest::watchDeliversEventsAndStopsWhenCancelled() {
  std::unique_ptr<DeviceWatch> watch = m_api->watchDevices(41);
  QList<qint64> seen;
  connect(watch.get(), &DeviceWatch::received, this,
          [&](const v1::DeviceEvent& event) { seen.append(event.seq()); });
  int failures = 0;
  connect(watch.get(), &DeviceWatch::failed, this, [&] { ++failures; });

  QTRY_COMPARE(seen, (QList<qint64>{42, 43, 44}));
  const auto calls = m_fixture->activation.calls(kService + "WatchDevices");
  QCOMPARE(calls.size(), std::size_t(1));
  QCOMPARE(calls[0].header("authorization"), std::string("Bearer t1"));
  QCOMPARE(BackendFixture::request<v1::WatchDevicesRequest>(calls[0]).meta().idempotency_key(),
           std::string());

  // Destroying the watch is the cancel. The stream is held open, so the server does not end it by
  // itself, and a cancel by the client's own side must not come back through failed.
  watch.reset();
  QTRY_COMPARE(m_fixture->activation.cancelled(), 1);
  QCOMPARE(failures, 0);
  QCOMPARE(seen.size(), 3);
}

void GrpcActivationApiTest::watchFailureArrivesAsApiException() {
  // Set before the watch is made, since a call uses the script in place when its request is read.
  // A status other than OK makes the server finish at once, without messages.
  m_fixture->activation.setScript([](const auto&) {
    return GrpcTestServer::refuse(grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "not yours"));
  });
  std::unique_ptr<DeviceWatch> watch = m_api->watchDevices(0);
  std::optional<ApiException> error;
  connect(watch.get(), &DeviceWatch::failed, this, [&](const ApiException& failure) { error = failure; });
  QSignalSpy opened(watch.get(), &DeviceWatch::opened);
  QTRY_VERIFY(error);
  // A refusal with no headers before it never opened the stream.
  QCOMPARE(opened.count(), 0);
  QCOMPARE(error->code(), ApiException::kPermissionDenied);
  QCOMPARE(error->message(), QStringLiteral("not yours"));
  QVERIFY(!watch->isActive());
}

void GrpcActivationApiTest::watchOpensWithTheServicesHeaders_data() {
  QTest::addColumn<bool>("headersFirst");
  QTest::addColumn<int>("events");
  // Headers at once: open before anything else comes.
  QTest::newRow("headers first, no event") << true << 0;
  // Headers only with the first event: open with it, and not before.
  QTest::newRow("headers with the first event") << false << 1;
}

void GrpcActivationApiTest::watchOpensWithTheServicesHeaders() {
  QFETCH(bool, headersFirst);
  QFETCH(int, events);
  // Captures by value, because the script runs on a server thread. The stream is held open so that
  // the watch is still active when checked below.
  m_fixture->activation.setScript([=](const auto&) {
    std::vector<std::string> messages;
    for (int seq = 1; seq <= events; ++seq) {
      v1::DeviceEvent event;
      event.set_seq(seq);
      messages.push_back(event.SerializeAsString());
    }
    GrpcTestServer::Reply reply = GrpcTestServer::hold(std::move(messages));
    reply.headersFirst = headersFirst;
    return reply;
  });
  std::unique_ptr<DeviceWatch> watch = m_api->watchDevices(0);
  QStringList order;
  connect(watch.get(), &DeviceWatch::opened, this, [&] { order.append(QStringLiteral("opened")); });
  connect(watch.get(), &DeviceWatch::received, this, [&] { order.append(QStringLiteral("event")); });
  QStringList expected{QStringLiteral("opened")};
  for (int i = 0; i < events; ++i) expected.append(QStringLiteral("event"));
  // The exact list is compared, so the second row passes only as opened, then event.
  QTRY_COMPARE(order, expected);
  QVERIFY(watch->isActive());
}

void GrpcActivationApiTest::watchCancelledBeforeItOpensNeverOpens() {
  // The token is read asynchronously first; a watch dropped meanwhile must not open a stream.
  m_fixture->session->signIn(signedInAs(QStringLiteral("op-a"), QStringLiteral("t1"), 5));
  std::unique_ptr<DeviceWatch> watch = m_api->watchDevices(0);
  // The event loop does not run between making the watch and dropping it, so no asynchronous token
  // result can be handled in between.
  watch.reset();
  QTRY_COMPARE(m_fixture->auth.refreshCalls, 1);
  // A complete later call goes to the server and back, which gives a wrongly opened stream time to
  // show up in the call list.
  QVERIFY(!settle(m_api->getDevice(QStringLiteral("dev-1"))).error);
  QVERIFY(m_fixture->activation.calls(kService + "WatchDevices").empty());
}

void GrpcActivationApiTest::laggingUiThreadGetsTheNewestRecordOfEachDeviceOnce() {
  // Four devices, one of them going back and forth between two statuses.
  const std::vector<v1::DeviceEvent> sent = deviceEvents(
      20'000, [](int seq) { return "dev-" + std::to_string(seq % 4); }, "dev-3");
  HeldStream stream(sent);
  m_fixture->activation.setScript(stream.script());
  std::unique_ptr<DeviceWatch> watch = m_api->watchDevices(0);
  Subscriber subscriber(watch.get());
  QSignalSpy opened(watch.get(), &DeviceWatch::opened);
  // The server records the call before it runs the script, so the call is visible here while its
  // events are still withheld.
  QTRY_COMPARE(m_fixture->activation.calls(kService + "WatchDevices").size(), std::size_t(1));

  // The whole stream arrives while the UI thread is busy.
  stream.letGo();
  // An open count of 0 means the reader has finished, although the UI thread has processed no
  // event since letGo.
  QVERIFY(holdUiThreadUntil([] { return DeviceWatchReader::openCount() == 0; }));
  QTRY_VERIFY(subscriber.ended);
  QCOMPARE(opened.count(), 1);
  QVERIFY(subscriber.holdsTheNewestOf(sent));
  // One event for each device, and two for the one in two statuses.
  QCOMPARE(subscriber.delivered, 5);
  QCOMPARE(subscriber.events, qint64(sent.size()));
  QVERIFY(subscriber.increasing);
  QVERIFY(subscriber.increasingPerDevice);
  QCOMPARE(subscriber.lastSeq, sent.back().seq());
  QVERIFY(!subscriber.afterEnd);
}

void GrpcActivationApiTest::manyDevicesStopTheReadsUntilTheUiThreadTakesThem() {
  // More devices than the backlog holds, each changing more than once.
  constexpr int kDevices = int(DeviceWatchReader::kBacklogCap) * 2;
  // Six times the cap in events. The first 2 x cap of them name different devices, so none can be
  // merged and the backlog must fill; the whole range goes round the devices three times.
  const std::vector<v1::DeviceEvent> sent =
      deviceEvents(kDevices * 3, [](int seq) { return "dev-" + std::to_string(seq % kDevices); });
  HeldStream stream(sent);
  m_fixture->activation.setScript(stream.script());
  std::unique_ptr<DeviceWatch> watch = m_api->watchDevices(0);
  Subscriber subscriber(watch.get());
  QTRY_COMPARE(m_fixture->activation.calls(kService + "WatchDevices").size(), std::size_t(1));

  const int stops = DeviceWatchReader::stopCount();
  stream.letGo();
  // The reader stops at the cap instead of reading on while the UI thread is busy.
  QVERIFY(holdUiThreadUntil([stops] { return DeviceWatchReader::stopCount() > stops; }));
  // Stopped, not ended: the stream is still open, and reading goes on only once the UI thread
  // returns to its loop.
  QCOMPARE(DeviceWatchReader::openCount(), 1);
  QTRY_VERIFY_WITH_TIMEOUT(subscriber.ended, 20'000);
  QTRY_COMPARE(DeviceWatchReader::openCount(), 0);
  QVERIFY(subscriber.holdsTheNewestOf(sent));
  // delivered is left unchecked, as it depends on how many of a device's three events merge before
  // the UI thread takes them. The sum of the counts does not depend on that.
  QCOMPARE(subscriber.events, qint64(sent.size()));
  QVERIFY(subscriber.increasing);
  QCOMPARE(subscriber.lastSeq, sent.back().seq());
  QVERIFY(!subscriber.afterEnd);
}

void GrpcActivationApiTest::cancelWhileReadsAreStoppedEndsTheStream() {
  constexpr int kDevices = int(DeviceWatchReader::kBacklogCap) * 2;
  const std::vector<v1::DeviceEvent> sent =
      deviceEvents(kDevices, [](int seq) { return "dev-" + std::to_string(seq); });
  // Held open: a server that had written everything and ended could never see the cancel.
  HeldStream stream(sent, /*holdOpen=*/true);
  m_fixture->activation.setScript(stream.script());
  std::unique_ptr<DeviceWatch> watch = m_api->watchDevices(0);
  auto subscriber = std::make_unique<Subscriber>(watch.get());
  QTRY_COMPARE(m_fixture->activation.calls(kService + "WatchDevices").size(), std::size_t(1));

  const int stops = DeviceWatchReader::stopCount();
  stream.letGo();
  // The UI thread has not been back in its loop since letGo, so the backlog is still untouched
  // when the cancel comes.
  QVERIFY(holdUiThreadUntil([stops] { return DeviceWatchReader::stopCount() > stops; }));
  // While the backlog waits, full: nothing of it may arrive, and the stopped stream must end.
  watch->cancel();
  QTRY_COMPARE(DeviceWatchReader::openCount(), 0);
  QTRY_COMPARE(m_fixture->activation.cancelled(), 1);
  // The watch object is still alive, so a delivery left in the queue could reach the subscriber;
  // the cancel has to drop it. ended stays false because the client's own cancel signals neither
  // completed nor failed.
  QCOMPARE(subscriber->delivered, 0);
  QVERIFY(!subscriber->ended);
}

void GrpcActivationApiTest::endThatFillsTheBacklogResumesNoFinishedReader() {
  // The confirmation and one event for each of cap - 2 devices, then the end as the last place.
  const std::vector<v1::DeviceEvent> sent = deviceEvents(
      int(DeviceWatchReader::kBacklogCap) - 2, [](int seq) { return "dev-" + std::to_string(seq); });
  HeldStream stream(sent);
  m_fixture->activation.setScript(stream.script());
  std::unique_ptr<DeviceWatch> watch = m_api->watchDevices(0);
  Subscriber subscriber(watch.get());
  QTRY_COMPARE(m_fixture->activation.calls(kService + "WatchDevices").size(), std::size_t(1));

  const int stops = DeviceWatchReader::stopCount();
  stream.letGo();
  QVERIFY(holdUiThreadUntil([] { return DeviceWatchReader::openCount() == 0; }));
  QTRY_VERIFY(subscriber.ended);
  // Each event has a device of its own, so none merge and the number delivered equals the number
  // sent.
  QCOMPARE(subscriber.delivered, int(sent.size()));
  QCOMPARE(DeviceWatchReader::stopCount(), stops);
  QVERIFY(subscriber.holdsTheNewestOf(sent));
}

void GrpcActivationApiTest::destroyingTheBackendEndsTheWatch_data() {
  QTest::addColumn<int>("devices");
  QTest::addColumn<bool>("stopped");
  // A read pending when the backend goes.
  QTest::newRow("reads running") << 3 << false;
  // No read pending: the next waits for the UI thread, which comes only after the backend went.
  QTest::newRow("reads stopped") << int(DeviceWatchReader::kBacklogCap) * 2 << true;
}

void GrpcActivationApiTest::destroyingTheBackendEndsTheWatch() {
  QFETCH(int, devices);
  QFETCH(bool, stopped);
  const std::vector<v1::DeviceEvent> sent =
      deviceEvents(devices, [](int seq) { return "dev-" + std::to_string(seq); });
  // Held open: only the backend's going can end the stream.
  HeldStream stream(sent, /*holdOpen=*/true);
  m_fixture->activation.setScript(stream.script());
  std::unique_ptr<DeviceWatch> watch = m_api->watchDevices(0);
  Subscriber subscriber(watch.get());
  std::optional<ApiException> error;
  connect(watch.get(), &DeviceWatch::failed, this, [&](const ApiException& failure) { error = failure; });
  QTRY_COMPARE(m_fixture->activation.calls(kService + "WatchDevices").size(), std::size_t(1));

  const int stops = DeviceWatchReader::stopCount();
  stream.letGo();
  // The stopped row must stay out of the event loop, or the backlog would drain and reading
  // resume. The other row needs the loop to have its events delivered.
  if (stopped)
    QVERIFY(holdUiThreadUntil([stops] { return DeviceWatchReader::stopCount() > stops; }));
  else
    QTRY_COMPARE(subscriber.delivered, devices);
  // Returns only once the stream's operations have all ended, which the cancel brings about.
  m_api = nullptr;
  // The watch and the subscriber outlive the backend here, and the watch must still report its
  // end.
  m_fixture->backend.reset();
  QTRY_COMPARE(m_fixture->activation.cancelled(), 1);
  QTRY_COMPARE(DeviceWatchReader::openCount(), 0);
  QTRY_VERIFY(error);
  // Unlike a cancel by the watch's owner, the loss of the backend is reported: failed arrives with
  // kCancelled once the event loop runs again.
  QCOMPARE(error->code(), ApiException::kCancelled);
  QVERIFY(!subscriber.afterEnd);
  QVERIFY(!watch->isActive());
}

// Runs the tests with a QCoreApplication and no GUI, so the UI thread here is the main thread. The
// moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(GrpcActivationApiTest)
#include "grpc_activation_api_test.moc"
