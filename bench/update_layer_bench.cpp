// The update layer during a large download: a 256 MiB archive from a loopback store through
// installNow, with the layer shown over a window and with no layer at all, in the same run. Reports
// the time from the press to the verifying phase for both (median of the runs, alternated so that
// the machine's drift hits both alike), their ratio, and the resident memory each run added.
//
//   QT_QPA_PLATFORM=offscreen update_layer_bench [--runs N] [--mib SIZE]
#include <algorithm>

#include <sys/resource.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/update/update_host.h"
#include "ui/update/update_stage.h"
#include "update/test_zip.h"
#include "update/wait_for.h"

namespace {

qint64 residentKib() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Processor time of the calling thread, in milliseconds.
qint64 threadProcessorMs() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

struct Run {
  qint64 toVerifyingMs = 0;
  // The UI thread's processor time over the same span.
  qint64 uiProcessorMs = 0;
  qint64 residentGrowthKib = 0;
  int changes = 0;
};

Run downloadOnce(UpdateStage& stage, bool withLayer) {
  std::unique_ptr<Updater> updater = stage.make();
  WaitFor::result(updater->checkNow());
  std::unique_ptr<QWidget> window;
  if (withLayer) {
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new UpdateHost(new QLabel(QStringLiteral("content")), updater.get()));
    window->resize(1100, 760);
    window->show();
  }
  QCoreApplication::processEvents();
  Run run;
  QEventLoop loop;
  QElapsedTimer clock;
  QObject::connect(updater.get(), &Updater::changed, &loop, [&] {
    ++run.changes;
    if (updater->phase() == UpdatePhase::Verifying && run.toVerifyingMs == 0) {
      run.toVerifyingMs = clock.elapsed();
      run.uiProcessorMs = threadProcessorMs() - run.uiProcessorMs;
      run.residentGrowthKib = residentKib() - run.residentGrowthKib;
    }
    if (updater->phase() == UpdatePhase::Idle) loop.quit();
  });
  run.residentGrowthKib = residentKib();
  run.uiProcessorMs = threadProcessorMs();
  clock.start();
  updater->installNow();
  loop.exec();
  if (run.toVerifyingMs == 0)
    qFatal("the download failed: %s", qPrintable(updater->error().value_or(QString())));
  return run;
}

qint64 median(QList<qint64> values) {
  std::sort(values.begin(), values.end());
  return values.at(values.size() / 2);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Runs of each kind."),
                                QStringLiteral("n"), QStringLiteral("3"));
  const QCommandLineOption mib(QStringLiteral("mib"), QStringLiteral("Archive size in MiB."),
                               QStringLiteral("n"), QStringLiteral("256"));
  parser.addOptions({runs, mib});
  parser.addHelpOption();
  parser.process(application);

  UpdateStage stage;
  QList<TestZip::Entry> entries = TestZip::bundle(
      QStringLiteral("Orvel.app"), QStringLiteral("test.varnet.orvel"), QString::number(UpdateStage::kBuild));
  entries.append(TestZip::Entry{.name = QStringLiteral("Orvel.app/Contents/Resources/payload.bin"),
                                .data = QByteArray(parser.value(mib).toLongLong() * 1024 * 1024, 'x')});
  stage.setArchive(TestZip::build(entries));
  stage.serveRelease();
  // The measure ends where verifying starts: the unpacking fails at once instead of unpacking.
  stage.tools().replace(QStringLiteral("ditto"), QStringLiteral("exit 1\n"));

  QList<qint64> bare;
  QList<qint64> layered;
  QList<qint64> bareGrowth;
  QList<qint64> layeredGrowth;
  int changes = 0;
  for (int i = 0; i < parser.value(runs).toInt(); ++i) {
    const Run none = downloadOnce(stage, false);
    const Run shown = downloadOnce(stage, true);
    bare << none.toVerifyingMs;
    layered << shown.toVerifyingMs;
    bareGrowth << none.residentGrowthKib;
    layeredGrowth << shown.residentGrowthKib;
    changes = shown.changes;
    qInfo(
        "run %d: no layer %lld ms (UI thread %lld ms, %+lld KiB, %d changes), "
        "layer %lld ms (UI thread %lld ms, %+lld KiB, %d changes)",
        i + 1, none.toVerifyingMs, none.uiProcessorMs, none.residentGrowthKib, none.changes,
        shown.toVerifyingMs, shown.uiProcessorMs, shown.residentGrowthKib, shown.changes);
  }
  const qint64 b = median(bare);
  const qint64 l = median(layered);
  qInfo("press to verifying, median: no layer %lld ms, layer shown %lld ms, ratio %.3f (target <= 1.1)", b, l,
        double(l) / double(b));
  qInfo("resident growth, median: no layer %lld KiB, layer shown %lld KiB (target under 16 MiB); %d changes",
        median(bareGrowth), median(layeredGrowth), changes);
  return 0;
}
