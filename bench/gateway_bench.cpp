// The gateway tab's raw bodies against a bare QPlainTextEdit (read-only, not wrapping, the same
// monospace font, the size the tab gives its body view) holding the same text, in one run, with
// the tab at 1280x800:
//
//   first paint: from the answer arriving (the tab: "Read gateway" pressed, the view answered at
//                once) to the first frame painted with the body in it.
//   scroll step: the median of 200 steps, each a page further (down for a body of 100,000 lines,
//                sideways for a body of 3 MiB on one line), painted before the next.
//
//   gateway_bench [--rounds N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include "activation/v1/assurance.pb.h"
#include "api/assurance_api.h"
#include "api/backend.h"
#include "ui/controls/app_text.h"
#include "ui/controls/primary_button.h"
#include "ui/screens/owner/gateway/gateway_tab.h"
#include "ui/screens/owner/gateway/raw_body_view.h"
#include "ui/screens/owner/gateway/raw_json.h"
#include "ui/screens/owner/owner_tabs.h"

namespace pb = varnet::activation::v1;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSteps = 200;
const QSize kSize(1280, 800);

// Appends whole records until the text reaches the asked size, so the result runs over by less
// than one record plus the closing brace. The size must exceed the 22-character opening: only then
// does the text end in a record's comma.
std::string oneLine(size_t bytes) {
  std::string body = R"({"count":1,"devices":[)";
  for (int n = 0; body.size() < bytes; ++n)
    body +=
        R"({"device":"dev-)" + std::to_string(n) + R"(","state":"entitled","groups":["basic","sports"]},)";
  // Turns the last record's trailing comma into the bracket that closes the array.
  body.back() = ']';
  return body + "}";
}

// Ends each record with its own newline, so 100,000 records give the vertical bar 100,000 lines to
// page through.
std::string manyLines(int lines) {
  std::string body;
  for (int n = 0; n < lines; ++n)
    body += R"(  {"device": "dev-)" + std::to_string(n) + R"(", "state": "entitled", "groups": ["basic"]},)" +
            "\n";
  return body;
}

// Answers the one call the bench makes and throws on the others. Those overrides contain no
// co_return or co_await, so they are plain functions and the exception leaves the call itself
// instead of being kept in a task.
class BenchAssurance final : public AssuranceApi {
 public:
  // Must be filled before the read button is pressed, since readGateway copies whatever it holds
  // at that moment.
  pb::GatewayView view;

  // Awaits nothing, so the task is already finished when the caller gets it and no waiting time
  // enters the first-paint figure.
  QCoro::Task<pb::GatewayView> readGateway() override { co_return view; }

  QCoro::Task<pb::Digest> getDigest(QString) override { throw std::logic_error("not in the bench"); }
  QCoro::Task<pb::Reconciliation> runReconciliation(bool) override {
    throw std::logic_error("not in the bench");
  }
  QCoro::Task<pb::ListReconciliationsResponse> listReconciliations() override {
    throw std::logic_error("not in the bench");
  }
  QCoro::Task<pb::ChainVerdict> verifyJournalChain(QString, qint64) override {
    throw std::logic_error("not in the bench");
  }
  QCoro::Task<pb::ListCredentialsResponse> listCredentials(bool) override {
    throw std::logic_error("not in the bench");
  }
  QCoro::Task<pb::Release> getRelease() override { throw std::logic_error("not in the bench"); }
  QCoro::Task<Proposal> freeze(QString) override { throw std::logic_error("not in the bench"); }
  QCoro::Task<Proposal> unfreeze(QString) override { throw std::logic_error("not in the bench"); }
  QCoro::Task<Proposal> revokeApplicationCredentials(QString) override {
    throw std::logic_error("not in the bench");
  }
  QCoro::Task<QList<Proposal>> listOwnerProposals() override { throw std::logic_error("not in the bench"); }
  QCoro::Task<Proposal> decideOwnerProposal(QString, bool, QString) override {
    throw std::logic_error("not in the bench");
  }
};

class BenchBackend final : public Backend {
 public:
  // Held by value: the tab gets a pointer into this backend, which therefore has to outlive it.
  BenchAssurance assuranceApi;
  ActivationApi* activation() override { return nullptr; }
  AssuranceApi* assurance() override { return &assuranceApi; }
  AuthApi* auth() override { return nullptr; }
  bool isLive() const override { return true; }
};

// Takes its own copy to sort. An even count gives the upper of the two middle values: for 1, 2, 3,
// 4 index 2 is taken, which is 3.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Median time of one scroll step (ms): a page further along the bar, painted.
double scrollSteps(QPlainTextEdit* view, bool sideways) {
  QScrollBar* bar = sideways ? view->horizontalScrollBar() : view->verticalScrollBar();
  std::vector<double> steps;
  for (int i = 0; i < kSteps; ++i) {
    const auto start = Clock::now();
    // Goes back to the start once the next page would reach the end, so every step has a valid
    // position however short the body. With a page of 40 and a maximum of 100 the positions run
    // 40, 80, 0, 40.
    bar->setValue(bar->value() + bar->pageStep() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
    // Paints before returning, so the frame's cost falls inside this step; an update() would only
    // queue it.
    view->viewport()->repaint();
    steps.push_back(msSince(start));
  }
  return median(steps);
}

// Times are in milliseconds. Only the tab's run sets viewSize.
struct Figures {
  double firstPaint = 0;
  double step = 0;
  QSize viewSize;
};

// The bare editor is given the size the tab gave its body view, so both paint as much per frame.
Figures bare(const QString& body, bool sideways, QSize size) {
  QPlainTextEdit view;
  view.setReadOnly(true);
  view.setLineWrapMode(QPlainTextEdit::NoWrap);
  view.setFont(AppText::monoFont(12));
  view.resize(size);
  view.show();
  // Shows the empty editor before the clock starts, which keeps window creation out of the first
  // paint.
  QApplication::processEvents();
  const auto start = Clock::now();
  view.setPlainText(body);
  view.repaint();
  Figures f;
  f.firstPaint = msSince(start);
  f.step = scrollSteps(&view, sideways);
  return f;
}

Figures tab(const std::string& body, bool sideways) {
  BenchBackend backend;
  backend.assuranceApi.view.set_gateway_address("10.41.0.12:8443");
  backend.assuranceApi.view.set_reachable(true);
  backend.assuranceApi.view.set_status_json("{}");
  backend.assuranceApi.view.set_devices_json(body);
  backend.assuranceApi.view.set_licences_json("{}");
  QWidget* made = makeGatewayTab(AppContext{.backend = &backend});
  auto* gateway = qobject_cast<GatewayTab*>(made);
  gateway->resize(kSize);
  gateway->show();
  QApplication::processEvents();
  const auto start = Clock::now();
  // The widgets are found by object name, so these strings have to match the names the tab gives
  // them.
  QTest::mouseClick(gateway->findChild<PrimaryButton*>(QStringLiteral("gateway-read")), Qt::LeftButton);
  while (!gateway->view()) QApplication::processEvents();
  // One more turn of the event loop after the view is set, for layout and paint events still
  // queued.
  QApplication::processEvents();
  auto* view = gateway->findChild<RawJson*>(QStringLiteral("gateway-devices"))->findChild<RawBodyView*>();
  view->repaint();
  Figures f;
  f.firstPaint = msSince(start);
  f.viewSize = view->size();
  f.step = scrollSteps(view, sideways);
  // Deleted while the backend is still alive; the figures were copied out before, as the body view
  // goes with its tab.
  delete made;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int rounds = 3;
  // Stops one short of the end so that argv[i + 1] exists. Text that is no number reads as 0 and
  // is raised to one round.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));

  const struct {
    const char* name;
    std::string body;
    bool sideways;
  } cases[] = {
      {"3 MiB on one line", oneLine(3u << 20), true},
      {"100,000 lines", manyLines(100'000), false},
  };
  std::printf("gateway bodies, %dx%d, %d scroll steps, %d round(s); medians of the rounds\n", kSize.width(),
              kSize.height(), kSteps, rounds);
  for (const auto& c : cases) {
    // Converted once per case, outside the bare editor's timed part.
    const QString text = QString::fromStdString(c.body);
    std::vector<double> tabPaint, barePaint, tabStep, bareStep;
    for (int r = 0; r < rounds; ++r) {
      // Runs first in each round because the bare editor needs the view size it measured.
      const Figures t = tab(c.body, c.sideways);
      const Figures b = bare(text, c.sideways, t.viewSize);
      barePaint.push_back(b.firstPaint);
      tabPaint.push_back(t.firstPaint);
      bareStep.push_back(b.step);
      tabStep.push_back(t.step);
    }
    const double tp = median(tabPaint), bp = median(barePaint), ts = median(tabStep), bs = median(bareStep);
    std::printf(
        "%s (%zu bytes): first paint %.1f ms (bare %.1f ms), ratio %.2f; scroll step %.3f ms (bare %.3f ms), "
        "ratio %.2f\n",
        c.name, c.body.size(), tp, bp, tp / bp, ts, bs, ts / bs);
  }
  return 0;
}
