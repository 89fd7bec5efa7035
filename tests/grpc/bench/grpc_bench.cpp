// Benchmark, not a test: the live watch's overhead over plain grpc++ on loopback TLS. Device
// events (for 40 devices) to a DeviceWatch subscriber on the UI thread next to a plain grpc++
// stream reader (and, for reference, grpc++'s callback reader that only counts on its thread). Each
// round reports:
//   - the live rate against the plain reader's in the same round, from 100,000 events each, read
//     as five streams of 20,000 in turn, so that both see the same moments of a noisy machine;
//   - the growth of the process's resident memory over one live stream of 100,000 events, at its
//     peak and at its end, from what was resident at its start (freed memory handed back first).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <vector>

#include <malloc.h>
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

namespace {

constexpr int kEvents = 100'000;
// The rate's streams: the last kSliceEvents of the events, kSlices times for each reader.
constexpr int kSlices = 5;
constexpr int kSliceEvents = kEvents / kSlices;
constexpr qint64 kSliceFrom = kEvents - kSliceEvents;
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

// A field of /proc/self/status, in KiB.
long statusKiB(const QByteArray& field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(field.size()).trimmed().split(' ').first().toLong();
  }
  return -1;
}

// Hands freed memory back to the system and starts the peak (VmHWM) over from what is resident
// now, so that each run's growth is its own.
long startMemoryRun() {
  malloc_trim(0);
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
  return statusKiB("VmRSS:");
}

// Processor time of the whole process (every thread, user and system), in seconds.
double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The stream read through grpc++'s callback API, counting on grpc++'s own thread: a reader with
// no hand-off to another thread, for reference.
class CountingReader final : public grpc::ClientReadReactor<v1::DeviceEvent> {
 public:
  int run(v1::ActivationService::Stub* stub, qint64 fromSeq) {
    m_context.AddMetadata("authorization", "Bearer bench-token");
    m_request.set_from_seq(fromSeq);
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
  // The service's events the run took in.
  int events = 0;
  double seconds = 0;
  // Every thread of the process, the test server's included.
  double processorSeconds = 0;
  // The live run only: what the subscriber was handed, the last seq, and the resident memory.
  int delivered = 0;
  qint64 lastSeq = 0;
  long residentBefore = 0;
  long residentPeak = 0;
  long residentAfter = 0;

  double rate() const { return events / seconds; }
  void add(const WatchRun& slice) {
    events += slice.events;
    seconds += slice.seconds;
    processorSeconds += slice.processorSeconds;
  }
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
[[gnu::noinline]] WatchRun runLiveWatch(ActivationApi* api, qint64 fromSeq) {
  WatchRun run;
  run.residentBefore = startMemoryRun();
  // Waits as the console does, in an event loop that sleeps until there is work: processEvents()
  // with a time limit never sleeps, and its spinning took a core from the reader.
  QEventLoop untilEnded;
  QElapsedTimer clock;
  clock.start();
  const double processor = processorSeconds();
  auto watch = api->watchDevices(fromSeq);
  QObject::connect(watch.get(), &DeviceWatch::received, watch.get(),
                   [&run](const v1::DeviceEvent& event, qint64 count) {
                     run.events += int(count);
                     ++run.delivered;
                     run.lastSeq = event.seq();
                   });
  QObject::connect(watch.get(), &DeviceWatch::completed, &untilEnded, &QEventLoop::quit);
  QObject::connect(watch.get(), &DeviceWatch::failed, &untilEnded, &QEventLoop::quit);
  untilEnded.exec();
  run.seconds = clock.nsecsElapsed() / 1e9;
  run.processorSeconds = processorSeconds() - processor;
  watch.reset();
  QCoreApplication::processEvents();
  run.residentPeak = statusKiB("VmHWM:");
  run.residentAfter = statusKiB("VmRSS:");
  return run;
}

[[gnu::noinline]] WatchRun runPlainWatch(v1::ActivationService::Stub* stub, qint64 fromSeq) {
  WatchRun run;
  QElapsedTimer clock;
  clock.start();
  const double processor = processorSeconds();
  grpc::ClientContext context;
  context.AddMetadata("authorization", "Bearer bench-token");
  v1::WatchDevicesRequest request;
  request.set_from_seq(fromSeq);
  auto reader = stub->WatchDevices(&context, request);
  v1::DeviceEvent event;
  while (reader->Read(&event)) ++run.events;
  reader->Finish();
  run.seconds = clock.nsecsElapsed() / 1e9;
  run.processorSeconds = processorSeconds() - processor;
  return run;
}

[[gnu::noinline]] WatchRun runCallbackWatch(v1::ActivationService::Stub* stub, qint64 fromSeq) {
  WatchRun run;
  QElapsedTimer clock;
  clock.start();
  const double processor = processorSeconds();
  run.events = CountingReader().run(stub, fromSeq);
  run.seconds = clock.nsecsElapsed() / 1e9;
  run.processorSeconds = processorSeconds() - processor;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // --rounds N: fewer rounds for a run under callgrind, more for a series.
  const QStringList commandLine = QCoreApplication::arguments();
  const qsizetype roundsAt = commandLine.indexOf(QStringLiteral("--rounds"));
  const int watchRounds = roundsAt > 0 && roundsAt + 1 < commandLine.size()
                              ? std::max(1, commandLine.at(roundsAt + 1).toInt())
                              : kDefaultWatchRounds;
  const auto stream = events();
  const auto slice =
      std::make_shared<const std::vector<std::string>>(stream->begin() + kSliceFrom, stream->end());
  BackendFixture fixture([&stream, &slice](const GrpcTestServer::Call& call) {
    if (call.method == "/varnet.activation.v1.ActivationService/WatchDevices") {
      GrpcTestServer::Reply reply;
      // Shared, not copied: the memory figures are the client's.
      reply.stream = BackendFixture::request<v1::WatchDevicesRequest>(call).from_seq() == 0 ? stream : slice;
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

  // Both connections open before the first round.
  settle(api->getDevice(QStringLiteral("dev-1")));
  {
    grpc::ClientContext context;
    v1::GetDeviceRequest request;
    v1::Device device;
    stub->GetDevice(&context, request, &device);
  }

  // This machine is shared: the readers take turns, in slices, within each round.
  std::vector<WatchRun> live;
  std::vector<WatchRun> plainStream;
  std::vector<WatchRun> callback;
  std::vector<double> ratios;
  long worstGrowth = 0;
  // callback/plain: grpc++'s callback API against its blocking one, neither handing anything on.
  std::printf("round  live/plain  callback/plain  peak growth  end growth  delivered  last seq\n");
  for (int round = 0; round < watchRounds; ++round) {
    const WatchRun full = runLiveWatch(api, 0);
    live.emplace_back();
    plainStream.emplace_back();
    callback.emplace_back();
    for (int turn = 0; turn < kSlices; ++turn) {
      live.back().add(runLiveWatch(api, kSliceFrom));
      plainStream.back().add(runPlainWatch(stub.get(), kSliceFrom));
      callback.back().add(runCallbackWatch(stub.get(), kSliceFrom));
    }
    ratios.push_back(live.back().rate() / plainStream.back().rate());
    worstGrowth = std::max(worstGrowth, full.residentPeak - full.residentBefore);
    std::printf("%5d  %10.2f  %14.2f  %+7ld KiB  %+6ld KiB  %9d  %8lld\n", round + 1, ratios.back(),
                callback.back().rate() / plainStream.back().rate(), full.residentPeak - full.residentBefore,
                full.residentAfter - full.residentBefore, full.delivered,
                static_cast<long long>(full.lastSeq));
    if (full.events != kEvents || full.lastSeq != kEvents || live.back().events != kEvents)
      std::printf("       the live reader took in %d of %d events up to seq %lld, and %d of %d in slices\n",
                  full.events, kEvents, static_cast<long long>(full.lastSeq), live.back().events, kEvents);
  }

  report("watch, DeviceWatch on UI", live);
  report("watch, plain grpc++ reader", plainStream);
  report("watch, plain callback reader", callback);
  std::printf("watch rate against the plain reader over %d rounds: median %.2f (min %.2f, max %.2f)\n",
              watchRounds, median(ratios), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  std::printf("resident memory growth over a live stream of %d events, the largest peak: %+ld KiB\n", kEvents,
              worstGrowth);
  return 0;
}
