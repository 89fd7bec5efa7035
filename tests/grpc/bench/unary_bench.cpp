// Benchmark, not a test: unary reads of the live client against plain grpc++, both against one
// standalone plain grpc++ server process on loopback TLS.
//   live:  GetDevice through GrpcActivationApi (session token, call support, hand-off to the UI
//          thread) in this process, awaited on its Qt event loop as the console does;
//   plain: the same read on a synchronous grpc++ stub in a standalone client process with no Qt.
// Both are warmed up first, then run in alternating blocks (the client process runs a block when
// told over its standard input and answers with its latencies), so both see the same moments of a
// noisy machine. Prints the median and p99 of each, and their ratios; then the same again while
// the live side holds a device watch open, as the devices screen does (the watch's stream runs on
// the same completion thread as the reads, and shares the connection with them).
//
//   unary_bench [--blocks N] [--block N] [--warm N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

#include <QCoro/QCoroTask>

#include "api/activation_api.h"
#include "api/device_watch.h"
#include "core/api_exception.h"
#include "core/session.h"
#include "grpc/grpc_backend.h"
#include "test_auth.h"
#include "test_certs.h"

using Clock = std::chrono::steady_clock;

namespace {

const QString kAuthority = QStringLiteral("activation.varnet.test");

[[noreturn]] void fail(const QString& why) {
  std::fprintf(stderr, "unary_bench: %s\n", qPrintable(why));
  std::exit(1);
}

QString loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
  return QString::fromLatin1(file.readAll().trimmed());
}

QByteArray readLine(QProcess& process, const char* what) {
  while (!process.canReadLine()) {
    if (!process.waitForReadyRead(60'000))
      fail(QStringLiteral("%1 did not answer: %2 %3")
               .arg(QLatin1String(what), process.errorString(),
                    QString::fromLocal8Bit(process.readAllStandardError())));
  }
  return process.readLine().trimmed();
}

// The standalone plain client: one block of reads per request, latencies in microseconds back.
std::vector<double> plainBlock(QProcess& client, int count) {
  client.write(QByteArray::number(count) + '\n');
  client.waitForBytesWritten();
  const QByteArray line = readLine(client, "the plain client");
  if (line.startsWith("error")) fail(QStringLiteral("plain reads failed: ") + QString::fromUtf8(line));
  std::vector<double> micros;
  for (const QByteArray& field : line.split(' ')) micros.push_back(field.toLongLong() / 1e3);
  if (static_cast<int>(micros.size()) != count) fail(QStringLiteral("the plain client sent a short block"));
  return micros;
}

// Kept out of line, so that callgrind can count its calls alone (--toggle-collect=*liveReads*).
[[gnu::noinline]] QCoro::Task<std::vector<double>> liveReads(ActivationApi* api, int count) {
  std::vector<double> micros;
  micros.reserve(count);
  const QString id = QStringLiteral("dev-1");
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    co_await api->getDevice(id);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  co_return micros;
}

std::vector<double> liveBlock(ActivationApi* api, int count) {
  try {
    return QCoro::waitFor(liveReads(api, count));
  } catch (const std::exception& error) {
    fail(QStringLiteral("live reads failed: ") + QString::fromUtf8(error.what()));
  }
}

struct Figures {
  double median = 0;
  double p99 = 0;
};

Figures figures(std::vector<double> micros) {
  std::sort(micros.begin(), micros.end());
  return {micros[micros.size() / 2], micros[micros.size() * 99 / 100]};
}

const char* verdict(double ratio, double target) {
  return ratio <= target ? "met" : "MISSED";
}

struct Measure {
  std::vector<double> live;
  std::vector<double> plain;
};

Measure measure(ActivationApi* api, QProcess& client, int blocks, int block) {
  Measure out;
  for (int i = 0; i < blocks; ++i) {
    // Which side goes first alternates too, so neither always follows the other's idle spell.
    const bool liveFirst = i % 2 == 0;
    if (liveFirst) {
      const std::vector<double> times = liveBlock(api, block);
      out.live.insert(out.live.end(), times.begin(), times.end());
    }
    const std::vector<double> plainTimes = plainBlock(client, block);
    out.plain.insert(out.plain.end(), plainTimes.begin(), plainTimes.end());
    if (!liveFirst) {
      const std::vector<double> times = liveBlock(api, block);
      out.live.insert(out.live.end(), times.begin(), times.end());
    }
  }
  return out;
}

void report(const char* when, const Measure& measured, int blocks, int block, int warm) {
  const Figures l = figures(measured.live);
  const Figures p = figures(measured.plain);
  const double medianRatio = l.median / p.median;
  const double p99Ratio = l.p99 / p.p99;
  std::printf("%d reads of each kind in blocks of %d, after %d warm-up reads%s\n", blocks * block, block,
              warm, when);
  std::printf("%-34s median %8.1f us   p99 %8.1f us\n", "unary, GrpcActivationApi", l.median, l.p99);
  std::printf("%-34s median %8.1f us   p99 %8.1f us\n", "unary, standalone plain grpc++", p.median, p.p99);
  std::printf("ratio, median %.2f (target <= 1.2, %s), p99 %.2f (target <= 1.5, %s)\n", medianRatio,
              verdict(medianRatio, 1.2), p99Ratio, verdict(p99Ratio, 1.5));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption blocksOption(QStringLiteral("blocks"), QStringLiteral("Blocks of each kind."),
                                        QStringLiteral("n"), QStringLiteral("20"));
  const QCommandLineOption blockOption(QStringLiteral("block"), QStringLiteral("Reads per block."),
                                       QStringLiteral("n"), QStringLiteral("100"));
  const QCommandLineOption warmOption(QStringLiteral("warm"), QStringLiteral("Warm-up reads of each kind."),
                                      QStringLiteral("n"), QStringLiteral("300"));
  parser.addOptions({blocksOption, blockOption, warmOption});
  parser.addHelpOption();
  parser.process(app);
  const int blocks = std::max(1, parser.value(blocksOption).toInt());
  const int block = std::max(1, parser.value(blockOption).toInt());
  const int warm = std::max(1, parser.value(warmOption).toInt());
  std::printf("load average at start: %s\n", qPrintable(loadAverage()));

  // The server ends when its standard input closes, which this process holds open until it ends.
  QProcess server;
  server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server.start(QStringLiteral(ORVEL_UNARY_SERVER_PATH),
               {testcerts::path(QStringLiteral("pinned-activation.crt")),
                testcerts::path(QStringLiteral("pinned-activation.key"))});
  if (!server.waitForStarted()) fail(QStringLiteral("the server did not start: ") + server.errorString());
  const QByteArray portLine = readLine(server, "the server");
  if (!portLine.startsWith("port ")) fail(QStringLiteral("the server said ") + QString::fromUtf8(portLine));
  const int port = portLine.mid(5).toInt();

  QProcess client;
  client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  client.start(QStringLiteral(ORVEL_UNARY_CLIENT_PATH),
               {QString::number(port), testcerts::path(QStringLiteral("pinned-ca.crt")), kAuthority});
  if (!client.waitForStarted())
    fail(QStringLiteral("the plain client did not start: ") + client.errorString());

  TestAuth auth;
  Session session;
  session.setAuth(&auth);
  GrpcBackend::Options options;
  options.activation = Endpoint{
      .host = QStringLiteral("127.0.0.1"), .port = static_cast<quint16>(port), .authority = kAuthority};
  // Never called here; any reachable address will do.
  options.assurance = options.activation;
  auto backend = std::make_unique<GrpcBackend>(&session, testcerts::pinnedAuthority(), std::move(options));
  session.signIn(signedInAs(QStringLiteral("demo-b"), QStringLiteral("bench-token")));
  ActivationApi* api = backend->activation();

  liveBlock(api, warm);
  plainBlock(client, warm);

  const Measure quiet = measure(api, client, blocks, block);
  report("", quiet, blocks, block, warm);
  std::printf("load average: %s\n", qPrintable(loadAverage()));

  std::unique_ptr<DeviceWatch> watch = api->watchDevices(0);
  bool open = false;
  QObject::connect(watch.get(), &DeviceWatch::opened, watch.get(), [&open] { open = true; });
  QObject::connect(watch.get(), &DeviceWatch::failed, watch.get(), [](const ApiException& error) {
    fail(QStringLiteral("the watch failed: ") + error.toString());
  });
  QDeadlineTimer limit(10'000);
  while (!open && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  if (!open) fail(QStringLiteral("the watch did not open"));
  const Measure watched = measure(api, client, blocks, block);
  report(" (a device watch open)", watched, blocks, block, warm);
  watch.reset();
  std::printf("load average at end: %s\n", qPrintable(loadAverage()));

  client.closeWriteChannel();
  client.waitForFinished();
  server.closeWriteChannel();
  server.waitForFinished();
  return 0;
}
