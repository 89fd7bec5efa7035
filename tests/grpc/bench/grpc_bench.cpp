// Benchmark, not a test: the live client's overhead over plain grpc++ on loopback TLS.
//   unary: 1,000 sequential GetDevice reads through GrpcActivationApi (session token, call
//          support, hand-off to the UI thread) next to the same read on a plain grpc++ stub;
//   watch: 100,000 device events to a DeviceWatch subscriber on the UI thread next to a plain
//          grpc++ stream reader, with the process's resident memory before and after.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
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
constexpr int kEvents = 100'000;

std::vector<std::string> events() {
  std::vector<std::string> out;
  out.reserve(kEvents);
  for (int i = 1; i <= kEvents; ++i) {
    v1::DeviceEvent event;
    event.set_seq(i);
    event.set_kind("device.updated");
    event.mutable_device()->set_id("dev-" + std::to_string(i % 40));
    event.mutable_device()->set_label("Living room");
    event.mutable_device()->set_version(i);
    out.push_back(event.SerializeAsString());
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

void report(const char* name, std::vector<double> micros) {
  std::sort(micros.begin(), micros.end());
  std::printf("%-28s median %8.1f us   p99 %8.1f us\n", name, micros[micros.size() / 2],
              micros[micros.size() * 99 / 100]);
}

QCoro::Task<std::vector<double>> liveReads(ActivationApi* api) {
  std::vector<double> micros;
  for (int i = 0; i < kReads; ++i) {
    const auto start = Clock::now();
    co_await api->getDevice(QStringLiteral("dev-1"));
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  co_return micros;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::vector<std::string> stream = events();
  BackendFixture fixture([&stream](const GrpcTestServer::Call& call) {
    if (call.method == "/varnet.activation.v1.ActivationService/WatchDevices") {
      GrpcTestServer::Reply reply;
      reply.messages = stream;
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

  const auto live = settle(liveReads(api), 120'000);
  if (!live.value) {
    std::fprintf(stderr, "live reads failed\n");
    return 1;
  }
  std::vector<double> plain;
  for (int i = 0; i < kReads; ++i) {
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
  report("unary, GrpcActivationApi", *live.value);
  report("unary, plain grpc++ stub", plain);

  const long before = residentKiB();
  int received = 0;
  bool ended = false;
  QElapsedTimer watchClock;
  watchClock.start();
  auto watch = api->watchDevices(0);
  QObject::connect(watch.get(), &DeviceWatch::received, watch.get(), [&] { ++received; });
  QObject::connect(watch.get(), &DeviceWatch::completed, watch.get(), [&] { ended = true; });
  QObject::connect(watch.get(), &DeviceWatch::failed, watch.get(), [&] { ended = true; });
  while (!ended) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  const double liveSeconds = watchClock.elapsed() / 1000.0;
  watch.reset();
  QCoreApplication::processEvents();
  const long after = residentKiB();

  const long plainBefore = residentKiB();
  watchClock.restart();
  int plainReceived = 0;
  {
    grpc::ClientContext context;
    context.AddMetadata("authorization", "Bearer bench-token");
    v1::WatchDevicesRequest request;
    auto reader = stub->WatchDevices(&context, request);
    v1::DeviceEvent event;
    while (reader->Read(&event)) ++plainReceived;
    reader->Finish();
  }
  const double plainSeconds = watchClock.elapsed() / 1000.0;
  const long plainAfter = residentKiB();

  std::printf("watch, DeviceWatch on UI     %d events in %.2f s = %.0f events/s\n", received, liveSeconds,
              received / liveSeconds);
  std::printf("watch, plain grpc++ reader   %d events in %.2f s = %.0f events/s\n", plainReceived,
              plainSeconds, plainReceived / plainSeconds);
  // The in-process test server copies the whole stream for each call, which both figures include.
  std::printf("resident memory around the DeviceWatch: %ld KiB before, %ld KiB after (%+ld KiB)\n", before,
              after, after - before);
  std::printf("resident memory around the plain reader: %ld KiB before, %ld KiB after (%+ld KiB)\n",
              plainBefore, plainAfter, plainAfter - plainBefore);
  return 0;
}
