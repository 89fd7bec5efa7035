// The pairings page with 500 pending codes against plain Qt widgets showing the same texts, in one
// run:
//
//   tick:   advance the clock a second, recompute every countdown and paint; the pairings page
//           against 500 plain rows (QLabel and QProgressBar) updated with the same texts.
//   reload: a silent reload whose answer is unchanged, painted; the pairings page only, against its
//           own tick. Widgets made during the reloads are counted (there should be none).
//   memory: resident size after 60 ticks and after 3,600.
//
//   pairings_bench [--samples N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include "activation/v1/activation.pb.h"
#include "api/backend.h"
#include "core/session.h"
#include "support/scripted_backend.h"
#include "ui/format/format.h"
#include "ui/screens/pairings/pairing_countdown.h"
#include "ui/screens/pairings/pairings_screen.h"

namespace pb = varnet::activation::v1;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kPairings = 500;

// Keeps whole seconds only: the milliseconds of the time are dropped and nanos stays 0.
google::protobuf::Timestamp ts(const QDateTime& time) {
  google::protobuf::Timestamp out;
  out.set_seconds(time.toSecsSinceEpoch());
  return out;
}

// Ages run from 0 to 479 seconds and then repeat, so at least 121 seconds are left on each code at
// the given time. For n = 479 the code started 479 seconds ago and expires in 121; n = 480 starts
// afresh with the full 600. The tick loop in main relies on that margin.
pb::ListPendingPairingsResponse makeAnswer(const QDateTime& now) {
  pb::ListPendingPairingsResponse answer;
  answer.set_gateway_reachable(true);
  for (int n = 0; n < kPairings; ++n) {
    pb::PendingPairing* p = answer.add_pairings();
    // Steps of 7 keep the codes distinct and six digits long, from 100000 to 103493.
    p->set_code(std::to_string(100000 + n * 7));
    // Spread over the ten minutes: some fresh, some urgent.
    const QDateTime started = now.addSecs(-(n % 480));
    *p->mutable_started() = ts(started);
    *p->mutable_expires() = ts(started.addSecs(600));
  }
  return answer;
}

// Answers the pairing list at once, always the same; nothing else is asked for.
class BenchActivation final : public ActivationApi {
 public:
  // Filled by main before the screen is made and left alone afterwards, so every reload brings
  // equal contents.
  pb::ListPendingPairingsResponse answer;
  // A copy: co_return of a member would move from it.
  QCoro::Task<pb::ListPendingPairingsResponse> listPendingPairings() override {
    co_return pb::ListPendingPairingsResponse(answer);
  }

  QCoro::Task<QList<Package>> listPackages() override { return m_rest.listPackages(); }
  QCoro::Task<pb::ActivateDeviceResponse> activateDevice(ActivateDeviceArgs args) override {
    return m_rest.activateDevice(args);
  }
  QCoro::Task<pb::ListDevicesResponse> listDevices(QString token, QList<DeviceStatus> filter,
                                                   QString account) override {
    return m_rest.listDevices(token, filter, account);
  }
  QCoro::Task<Device> getDevice(QString id) override { return m_rest.getDevice(id); }
  QCoro::Task<pb::SetPackageResponse> setPackage(SetPackageArgs args) override {
    return m_rest.setPackage(args);
  }
  QCoro::Task<Device> suspendDevice(DeviceWriteArgs args) override { return m_rest.suspendDevice(args); }
  QCoro::Task<Device> resumeDevice(DeviceWriteArgs args) override { return m_rest.resumeDevice(args); }
  QCoro::Task<pb::ReplaceDeviceResponse> replaceDevice(ReplaceDeviceArgs args) override {
    return m_rest.replaceDevice(args);
  }
  QCoro::Task<Device> revokeDevice(RevokeDeviceArgs args) override { return m_rest.revokeDevice(args); }
  QCoro::Task<Proposal> removeDevice(DeviceWriteArgs args) override { return m_rest.removeDevice(args); }
  QCoro::Task<pb::ListJournalResponse> listJournal(QString subject, QString token) override {
    return m_rest.listJournal(subject, token);
  }
  QCoro::Task<pb::ListProposalsResponse> listProposals(QList<ProposalState> filter) override {
    return m_rest.listProposals(filter);
  }
  QCoro::Task<Proposal> decideProposal(QString id, bool approve, QString reason) override {
    return m_rest.decideProposal(id, approve, reason);
  }
  std::unique_ptr<DeviceWatch> watchDevices(qint64 fromSeq) override { return m_rest.watchDevices(fromSeq); }

 private:
  // Takes every call except listPendingPairings, which is the one this class answers itself.
  UnscriptedActivation m_rest;
};

// Holds the service objects by value and hands out plain pointers to them, so it must outlive the
// screen that uses it. In main it is declared before the screen and is therefore destroyed after
// it.
class BenchBackend final : public Backend {
 public:
  BenchActivation api;
  UnscriptedAssurance assurance_;
  ScriptedSignIn signIn;
  ActivationApi* activation() override { return &api; }
  AssuranceApi* assurance() override { return &assurance_; }
  AuthApi* auth() override { return &signIn; }
  bool isLive() const override { return true; }
};

// 500 rows of plain widgets showing the same texts as the page's tiles.
class PlainRows final : public QScrollArea {
 public:
  // The code and the start and expiry texts are set once here; redraw changes just the ring and
  // the countdown. Both vectors are filled in the order of the pairings, so index i means the same
  // row in all three lists.
  explicit PlainRows(const pb::ListPendingPairingsResponse& answer) : m_answer(answer) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    for (const pb::PendingPairing& p : answer.pairings()) {
      auto* row = new QWidget;
      auto* line = new QHBoxLayout(row);
      auto* ring = new QProgressBar;
      ring->setRange(0, 1000);
      ring->setTextVisible(false);
      ring->setFixedWidth(40);
      line->addWidget(ring);
      line->addWidget(new QLabel(QString::fromStdString(p.code())));
      auto* countdown = new QLabel;
      line->addWidget(countdown);
      line->addWidget(new QLabel(QStringLiteral("started ") + fmtTime(p.started()) +
                                 QStringLiteral(" · expires ") + fmtTime(p.expires())),
                      1);
      column->addWidget(row);
      m_rings.push_back(ring);
      m_countdowns.push_back(countdown);
    }
    // The scroll area takes ownership of the content here, after its layout has been set, as
    // QScrollArea requires.
    setWidget(content);
    setWidgetResizable(true);
  }
  void redraw(const QDateTime& now) {
    for (int i = 0; i < m_answer.pairings_size(); ++i) {
      const PairingCountdown countdown = PairingCountdown::at(m_answer.pairings(i), now);
      m_countdowns[i]->setText(countdown.chipLabel());
      // The ring's range is 0 to 1000, so the fraction is shown in thousandths: 0.25 becomes 250.
      m_rings[i]->setValue(int(countdown.fraction * 1000));
    }
  }

 private:
  pb::ListPendingPairingsResponse m_answer;
  std::vector<QProgressBar*> m_rings;
  std::vector<QLabel*> m_countdowns;
};

// Counts widgets given to a parent while the counter lives, by filtering the events of the whole
// application. A widget moved to another parent counts as well; a window made without a parent
// does not.
class WidgetCounter final : public QObject {
 public:
  WidgetCounter() { qApp->installEventFilter(this); }
  ~WidgetCounter() override { qApp->removeEventFilter(this); }
  int made = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child()->isWidgetType())
      ++made;
    // False lets the event go on to its receiver, so counting does not change what the page does.
    return false;
  }
};

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(p * double(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// Runs work, then lets the event loop lay out and paint what it changed.
template <typename Work>
double timed(Work work) {
  const auto start = Clock::now();
  work();
  // Qt puts off layout and painting until events are processed, so without this call the time
  // would cover little more than the work itself.
  QCoreApplication::processEvents();
  return ms(Clock::now() - start);
}

// Reads VmRSS, which the kernel gives in kB; stol skips the leading blanks and stops before the
// unit. Gives 0 when the line is not found.
long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int samples = 300;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--samples") == 0) samples = std::max(10, std::atoi(argv[i + 1]));

  const QDateTime start = QDateTime::currentDateTime();
  // The screen's clock reads this variable by reference, so assigning to it moves the page's time
  // without waiting. It has to outlive the screen.
  QDateTime now = start;
  BenchBackend backend;
  backend.api.answer = makeAnswer(start);
  Session session;
  // Intervals of an hour keep the page's own ticks and refreshes out of the measured stretches,
  // leaving the explicit calls below.
  PairingsScreen screen(
      AppContext{.session = &session, .backend = &backend},
      PairingsScreen::Options{.clock = [&now] { return now; }, .tickInterval = 1h, .refreshInterval = 1h});
  screen.resize(1280, 900);
  screen.show();
  while (!screen.answer()) QCoreApplication::processEvents();
  PlainRows plain(backend.api.answer);
  plain.resize(1280, 900);
  plain.show();
  QCoreApplication::processEvents();

  // Ticks within the codes' lifetime, alternating so that both see the same machine.
  std::vector<double> ours, theirs, reloads;
  int made = 0;
  for (int i = 0; i < samples; ++i) {
    // Runs from 1 to 120 seconds after the start and then wraps, one second short of the earliest
    // expiry at 121.
    now = start.addSecs(1 + i % 120);
    ours.push_back(timed([&] { screen.redraw(); }));
    theirs.push_back(timed([&] { plain.redraw(now); }));
    // Made after both ticks and destroyed at the end of the pass, so it counts the reload alone
    // and its filter does not slow the ticks.
    WidgetCounter counter;
    reloads.push_back(timed([&] { screen.load(true); }));
    made += counter.made;
  }
  std::printf("pairings page, %d pending codes (%d tiles), %d samples\n", kPairings, screen.tileCount(),
              samples);
  // The ratio divides one median by the other; above 1 the page is slower than the plain rows.
  std::printf(
      "tick:   median %.3f ms, p99 %.3f ms (plain widgets: median %.3f ms, p99 %.3f ms), ratio %.2f\n",
      percentile(ours, 0.5), percentile(ours, 0.99), percentile(theirs, 0.5), percentile(theirs, 0.99),
      percentile(ours, 0.5) / percentile(theirs, 0.5));
  std::printf("reload: median %.3f ms, p99 %.3f ms, %.2f x the tick; widgets made: %d\n",
              percentile(reloads, 0.5), percentile(reloads, 0.99),
              percentile(reloads, 0.5) / percentile(ours, 0.5), made);

  long after60 = 0;
  for (int i = 1; i <= 3600; ++i) {
    // This goes past the expiries, unlike the loop above: at 539 seconds 419 of the 500 codes have
    // run out, and at the wrap to 0 all are pending again. The 3,600 ticks hold six full rounds
    // and 360 ticks more.
    now = start.addSecs(i % 540);
    screen.redraw();
    QCoreApplication::processEvents();
    if (i == 60) after60 = residentKiB();
  }
  // Both figures cover the whole process, with the plain rows and the collected samples in it, so
  // the difference says more about the page than either size.
  const long after3600 = residentKiB();
  std::printf("memory: %ld KiB after 60 ticks, %ld KiB after 3,600 (%+ld KiB)\n", after60, after3600,
              after3600 - after60);
  return 0;
}
