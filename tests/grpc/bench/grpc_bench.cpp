// Benchmark, not a test: the live client's overhead over plain grpc++ on loopback TLS.
//   unary: 1,000 sequential GetDevice reads through GrpcActivationApi (session token, call
//          support, hand-off to the UI thread) next to the same read on a plain grpc++ stub, in
//          alternating blocks of 100;
//   watch: 100,000 device events to a DeviceWatch subscriber on the UI thread next to a plain
//          grpc++ stream reader (and, for reference, a callback reader that only counts on
//          grpc++'s thread), in interleaved rounds, with the process's resident memory before and
//          after the first of each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <vector>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include "activation/v1/activation.grpc.pb.h"
#include "api/activation_api.h"
#include "api/device_watch.h"
#include "backend_fixture.h"
#include "settle.h"

namespace v1 = varnet::activation::v1;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kReads = 1000;
// Reads per block; the live and the plain blocks alternate.
constexpr int kReadBlock = 100;
constexpr int kEvents = 100'000;
constexpr int kDefaultWatchRounds = 5;

std::shared_ptr<const std::vector<std::string>> events() {
  auto out = std::make_shared<std::vector<std::string>>();
  out->reserve(kEvents);
  for (int i = 1; i <= kEvents; ++i) {
    v1::DeviceEvent event;
    event.set_seq(i);
    event.set_kind("device.updated");
    event.mutable_device()->set_id("dev-" + std::to_string(i % 40));
    event.mutable_device()->set_label("Living room");
    event.mutable_device()->set_version(i);
    out->push_back(event.SerializeAsString());
  }
  return out;
}

long residentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  }
  return -1;
}

// Processor time of the whole process (every thread, user and system), in seconds.
double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void report(const char* name, std::vector<double> micros) {
  std::sort(micros.begin(), micros.end());
  std::printf("%-28s median %8.1f us   p99 %8.1f us\n", name, micros[micros.size() / 2],
              micros[micros.size() * 99 / 100]);
}

QCoro::Task<std::vector<double>> liveReads(ActivationApi* api, int count) {
  std::vector<double> micros;
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    co_await api->getDevice(QStringLiteral("dev-1"));
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  co_return micros;
}

// The stream read through grpc++'s callback API, counting on grpc++'s own thread: what the live
// client's reader costs before any hand-off to the UI thread.
class CountingReader final : public grpc::ClientReadReactor<v1::DeviceEvent> {
 public:
  int run(v1::ActivationService::Stub* stub) {
    m_context.AddMetadata("authorization", "Bearer bench-token");
    stub->async()->WatchDevices(&m_context, &m_request, this);
    StartRead(&m_event);
    StartCall();
    return m_done.get_future().get();
  }
  void OnReadDone(bool ok) override {
    if (!ok) return;
    ++m_count;
    StartRead(&m_event);
  }
  void OnDone(const grpc::Status&) override { m_done.set_value(m_count); }

 private:
  grpc::ClientContext m_context;
  v1::WatchDevicesRequest m_request;
  v1::DeviceEvent m_event;
  int m_count = 0;
  std::promise<int> m_done;
};

struct WatchRun {
  int events = 0;
  double seconds = 0;
  // Every thread of the process, the test server's included.
  double processorSeconds = 0;

  double rate() const { return events / seconds; }
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void report(const char* name, const std::vector<WatchRun>& runs) {
  std::vector<double> rates;
  std::vector<double> processor;
  for (const WatchRun& run : runs) {
    rates.push_back(run.rate());
    processor.push_back(run.processorSeconds * 1e6 / run.events);
  }
  std::printf("%-28s %d events: median %6.0f events/s, processor %5.1f us per event\n", name,
              runs.front().events, median(rates), median(processor));
}

// Kept out of line, so that callgrind can split its counts at each (--dump-before=*run*Watch*).
[[gnu::noinline]] WatchRun runLiveWatch(ActivationApi* api) {
  WatchRun run;
  // Waits as the console does, in an event loop that sleeps until there is work: processEvents()
  // with a time limit never sleeps, and its spinning took a core from the reader.
  QEventLoop untilEnded;
  QElapsedTimer clock;
  clock.start();
  const double processor = processorSeconds();
  auto watch = api->watchDevices(0);
  QObject::connect(watch.get(), &DeviceWatch::received, watch.get(), [&run] { ++run.events; });
  QObject::connect(watch.get(), &DeviceWatch::completed, &untilEnded, &QEventLoop::quit);
  QObject::connect(watch.get(), &DeviceWatch::failed, &untilEnded, &QEventLoop::quit);
  untilEnded.exec();
  run.seconds = clock.nsecsElapsed() / 1e9;
  run.processorSeconds = processorSeconds() - processor;
  return run;
}

[[gnu::noinline]] WatchRun runPlainWatch(v1::ActivationService::Stub* stub) {
  WatchRun run;
  QElapsedTimer clock;
  clock.start();
  const double processor = processorSeconds();
  grpc::ClientContext context;
  context.AddMetadata("authorization", "Bearer bench-token");
  v1::WatchDevicesRequest request;
  auto reader = stub->WatchDevices(&context, request);
  v1::DeviceEvent event;
  while (reader->Read(&event)) ++run.events;
  reader->Finish();
  run.seconds = clock.nsecsElapsed() / 1e9;
  run.processorSeconds = processorSeconds() - processor;
  return run;
}

[[gnu::noinline]] WatchRun runCallbackWatch(v1::ActivationService::Stub* stub) {
  WatchRun run;
  QElapsedTimer clock;
  clock.start();
  const double processor = processorSeconds();
  run.events = CountingReader().run(stub);
  run.seconds = clock.nsecsElapsed() / 1e9;
  run.processorSeconds = processorSeconds() - processor;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // --rounds N: fewer rounds for a run under callgrind.
  const QStringList commandLine = QCoreApplication::arguments();
  const qsizetype roundsAt = commandLine.indexOf(QStringLiteral("--rounds"));
  const int watchRounds = roundsAt > 0 && roundsAt + 1 < commandLine.size()
                              ? std::max(1, commandLine.at(roundsAt + 1).toInt())
                              : kDefaultWatchRounds;
  const auto stream = events();
  BackendFixture fixture([&stream](const GrpcTestServer::Call& call) {
    if (call.method == "/varnet.activation.v1.ActivationService/WatchDevices") {
      GrpcTestServer::Reply reply;
      // Shared, not copied: the memory figures are the client's.
      reply.stream = stream;
      return reply;
    }
    v1::Device device;
    device.set_id("dev-1");
    device.set_label("Living room");
    return GrpcTestServer::answer(device);
  });
  fixture.session->signIn(signedInAs(QStringLiteral("demo-b"), QStringLiteral("bench-token")));
  ActivationApi* api = fixture.backend->activation();

  // A plain channel to the same server: same trust and name, no interceptor, no call support.
  grpc::SslCredentialsOptions tls;
  tls.pem_root_certs = testcerts::pinnedAuthority().toStdString();
  grpc::ChannelArguments arguments;
  arguments.SetSslTargetNameOverride("activation.varnet.test");
  arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  auto stub = v1::ActivationService::NewStub(grpc::CreateCustomChannel(
      "127.0.0.1:" + std::to_string(fixture.activation.port()), grpc::SslCredentials(tls), arguments));

  // Warm both connections.
  settle(api->getDevice(QStringLiteral("dev-1")));
  {
    grpc::ClientContext context;
    v1::GetDeviceRequest request;
    v1::Device device;
    stub->GetDevice(&context, request, &device);
  }

  // The two kinds of read alternate in blocks, so both see the same moments of a noisy machine.
  // waitFor sleeps in an event loop between completions, as the console does.
  std::vector<double> liveReadTimes;
  std::vector<double> plain;
  for (int block = 0; block < kReads / kReadBlock; ++block) {
    try {
      const std::vector<double> times = QCoro::waitFor(liveReads(api, kReadBlock));
      liveReadTimes.insert(liveReadTimes.end(), times.begin(), times.end());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "live reads failed: %s\n", error.what());
      return 1;
    }
    for (int i = 0; i < kReadBlock; ++i) {
      const auto start = Clock::now();
      grpc::ClientContext context;
      context.AddMetadata("authorization", "Bearer bench-token");
      context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
      v1::GetDeviceRequest request;
      request.mutable_meta()->set_operator_id("demo-b");
      request.set_device_id("dev-1");
      v1::Device device;
      stub->GetDevice(&context, request, &device);
      plain.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  report("unary, GrpcActivationApi", liveReadTimes);
  report("unary, plain grpc++ stub", plain);

  // The first live run, over a fresh stream, is the one whose memory growth counts.
  const long before = residentKiB();
  std::vector<WatchRun> live = {runLiveWatch(api)};
  QCoreApplication::processEvents();
  const long after = residentKiB();
  const long plainBefore = residentKiB();
  std::vector<WatchRun> plainStream = {runPlainWatch(stub.get())};
  const long plainAfter = residentKiB();
  std::vector<WatchRun> callback = {runCallbackWatch(stub.get())};
  // This machine is shared: interleaved rounds, and medians.
  for (int round = 1; round < watchRounds; ++round) {
    live.push_back(runLiveWatch(api));
    plainStream.push_back(runPlainWatch(stub.get()));
    callback.push_back(runCallbackWatch(stub.get()));
  }
  std::vector<double> ratios;
  for (int round = 0; round < watchRounds; ++round)
    ratios.push_back(live[round].rate() / plainStream[round].rate());

  report("watch, DeviceWatch on UI", live);
  report("watch, plain grpc++ reader", plainStream);
  report("watch, plain callback reader", callback);
  std::printf("watch rate against the plain reader, median of %d rounds: %.2f (min %.2f, max %.2f)\n",
              watchRounds, median(ratios), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  std::printf("resident memory around the first DeviceWatch: %ld KiB before, %ld KiB after (%+ld KiB)\n",
              before, after, after - before);
  std::printf("resident memory around the first plain reader: %ld KiB before, %ld KiB after (%+ld KiB)\n",
              plainBefore, plainAfter, plainAfter - plainBefore);
  return 0;
}
