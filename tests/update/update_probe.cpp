// A child process for the updater tests that need one: two processes accepting at once, or a
// file-size limit that must not reach the test process itself. Prints "ok" or "failed: <sentence>"
// and exits 0 when the step ran to an end either way.
//
//   update_probe [--fsize BYTES] [--trust PEM] seq DIR FIRST STEP COUNT
//   update_probe seq-held DIR N     accepts N, saying "waiting" when the lock is busy and
//                                   "holding" between its read and its write, where it stays
//                                   until a line arrives on standard input
//   update_probe [--fsize BYTES] [--trust PEM] handoff UPDATE_DIR TOOLS_DIR CURRENT NEW
//   update_probe [--fsize BYTES] [--trust PEM] download UPDATE_DIR URL SHA256 SIZE
//   update_probe [--fsize BYTES] [--trust PEM] unpack UPDATE_DIR ARCHIVE TOOLS_DIR
//     (TOOLS_DIR "-": the installer's own tools; "free: BYTES" of UPDATE_DIR's disk after the step,
//     before its answer)
//   update_probe unpack-only FOLDER ARCHIVE     (libarchive's unpacking alone, without a byte budget)
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <limits>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStorageInfo>
#include <QTimer>

#include "update/bundle_unpack.h"
#include "update/installer.h"
#include "update/seq_store.h"
#include "update/stand_in_tools.h"
#include "update/test_identity.h"
#include "update/update_exception.h"
#include "update/wait_for.h"

namespace {

void say(const QString& line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

// Past the limit a write fails with EFBIG instead of ending the process.
bool limitFileSize(qint64 bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{.rlim_cur = static_cast<rlim_t>(bytes), .rlim_max = static_cast<rlim_t>(bytes)};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

void trust(const QString& pem) {
  QFile file(pem);
  file.open(QIODevice::ReadOnly);
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.addCaCertificates(QSslCertificate::fromData(file.readAll(), QSsl::Pem));
  QSslConfiguration::setDefaultConfiguration(configuration);
}

Installer installer(const QString& updateDir, const ToolPaths& tools, QNetworkAccessManager* network) {
  return Installer({.identity = testIdentity(),
                    .updateDir = updateDir,
                    .tools = tools,
                    .network = network,
                    .processId = QCoreApplication::applicationPid(),
                    .helperWaitTicks = 600,
                    .limits = Installer::kDownloadLimits,
                    .slowestRate = Installer::kSlowestRate});
}

int run(QStringList arguments) {
  while (arguments.size() > 1 && arguments.first().startsWith(QLatin1String("--"))) {
    const QString option = arguments.takeFirst();
    const QString value = arguments.takeFirst();
    if (option == QLatin1String("--fsize") && !limitFileSize(value.toLongLong())) return 2;
    if (option == QLatin1String("--trust")) trust(value);
  }
  const QString mode = arguments.value(0);
  QNetworkAccessManager network;
  try {
    if (mode == QLatin1String("seq") && arguments.size() == 5) {
      const SeqStore store(arguments.at(1));
      const qint64 first = arguments.at(2).toLongLong();
      const qint64 step = arguments.at(3).toLongLong();
      for (qint64 i = 0; i < arguments.at(4).toLongLong(); ++i) store.accept(first + i * step);
    } else if (mode == QLatin1String("seq-held") && arguments.size() == 3) {
      const SeqStore store(arguments.at(1), {.lockBusy = [] { say(QStringLiteral("waiting")); },
                                             .beforeWrite =
                                                 [] {
                                                   say(QStringLiteral("holding"));
                                                   char line[16];
                                                   (void)std::fgets(line, sizeof line, stdin);
                                                 }});
      store.accept(arguments.at(2).toLongLong());
    } else if (mode == QLatin1String("handoff") && arguments.size() == 5) {
      Installer steps = installer(arguments.at(1), StandInTools::pathsIn(arguments.at(2)), &network);
      WaitFor::result(steps.handOff(arguments.at(3), arguments.at(4)));
    } else if (mode == QLatin1String("download") && arguments.size() == 5) {
      Installer steps = installer(arguments.at(1), StandInTools::pathsIn(QString()), &network);
      const Release release{.version = QStringLiteral("1.2.0"),
                            .build = 12,
                            .zipUrl = arguments.at(2),
                            .zipSha256 = arguments.at(3),
                            .zipSize = arguments.at(4).toLongLong(),
                            .notes = {}};
      WaitFor::result(steps.download(release, {}));
    } else if (mode == QLatin1String("unpack") && arguments.size() == 4) {
      const ToolPaths tools = arguments.at(3) == QLatin1String("-") ? ToolPaths::system()
                                                                    : StandInTools::pathsIn(arguments.at(3));
      Installer steps = installer(arguments.at(1), tools, &network);
      const QString updateDir = arguments.at(1);
      const auto freeSpace = [&updateDir] {
        say(QStringLiteral("free: %1").arg(QStorageInfo(updateDir).bytesAvailable()));
      };
      try {
        WaitFor::result(steps.unpack(arguments.at(2)));
      } catch (...) {
        freeSpace();
        throw;
      }
      freeSpace();
    } else if (mode == QLatin1String("unpack-only") && arguments.size() == 3) {
      QDir().mkpath(arguments.at(1));
      const auto failure = BundleUnpack::unpack(arguments.at(2), arguments.at(1),
                                                {.bytes = std::numeric_limits<qint64>::max()});
      say(QStringLiteral("free: %1").arg(QStorageInfo(arguments.at(1)).bytesAvailable()));
      if (failure) throw UpdateException(*failure);
    } else {
      say(QStringLiteral("usage: see update_probe.cpp"));
      return 2;
    }
  } catch (const UpdateException& e) {
    say(QStringLiteral("failed: ") + e.message());
    return 0;
  } catch (const std::exception& e) {
    say(QStringLiteral("failed: ") + QString::fromUtf8(e.what()));
    return 0;
  }
  say(QStringLiteral("ok"));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return run(app.arguments().mid(1));
}
