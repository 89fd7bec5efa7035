// The digest tab's view of a day with 10,000 journaled actions against a day with 10, and its
// scrolling against a bare QListView of 10,000 rows, in one run:
//
//   first paint: the view made from the answer, laid out and painted once in a shown page
//                (median of the rounds); the 10,000-action day over the 10-action day.
//   scroll:      300 steps of 60 px down the 10,000-action page from the top, each painted before
//                the next; the median step over the median step of the bare list scrolled alike.
//   memory:      resident growth from before the answer to after the first paint, and after the
//                scroll.
//
//   digest_bench [--rounds N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include <QApplication>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QVBoxLayout>

#include "activation/v1/assurance.pb.h"
#include "ui/controls/page_body.h"
#include "ui/controls/page_scroll.h"
#include "ui/screens/owner/digest/digest_view.h"

namespace pb = varnet::activation::v1;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kManyActions = 10'000;
constexpr int kFewActions = 10;
constexpr int kSteps = 300;
constexpr int kStepPx = 60;

pb::Digest digestWith(int actions) {
  pb::Digest digest;
  digest.set_date("2026-12-15");
  digest.mutable_meta()->set_request_id("req-bench");
  digest.mutable_chain()->set_seq(actions);
  digest.mutable_chain()->set_hash("9f2c4be1d07a35e8c6b1f04d2a9e7c3b5d8f1a6e0b4c7d2f9a3e6b1c8d5f0a27");
  digest.mutable_chain_verdict()->set_ok(true);
  digest.set_service_reachable(true);
  pb::OperatorDigest* op = digest.add_operators();
  op->set_operator_id("demo-b");
  op->set_operator_name("Demo B");
  op->mutable_service_counts()->set_active(actions);
  op->mutable_gateway_counts()->set_active(actions);
  for (int i = 0; i < actions; ++i) {
    pb::JournalEntry* entry = op->add_actions();
    entry->set_seq(i + 1);
    entry->set_action(i % 3 ? "device.suspend" : "device.activate");
    entry->set_actor("anvik");
    entry->set_subject_type("device");
    entry->set_subject_id(QStringLiteral("dev-%1").arg(i, 6, 10, QLatin1Char('0')).toStdString());
    entry->set_reason(i % 2 ? "customer asked" : "");
    entry->set_remote_addr("10.0.0.7");
    entry->mutable_at()->set_seconds(1781400000 + i);
  }
  return digest;
}

double residentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096.0 / (1024.0 * 1024.0);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// A shown page at the size of a desktop window, into which a view is put.
struct Page {
  QWidget window;
  PageBody* body;
  PageScroll* scroll;

  Page() : body(new PageBody(1100)), scroll(new PageScroll(body, 1100)) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();
  }
};

double firstPaint(const pb::Digest& digest, Page& page, DigestView** made = nullptr) {
  const auto start = Clock::now();
  auto* view = new DigestView(digest);
  page.body->addWidget(view);
  page.window.repaint();
  QApplication::processEvents();
  const double took = ms(Clock::now() - start);
  if (made)
    *made = view;
  else
    delete view;
  return took;
}

double scrollStep(QAbstractScrollArea* area, QWidget* window) {
  std::vector<double> steps;
  QScrollBar* bar = area->verticalScrollBar();
  bar->setValue(0);
  QApplication::processEvents();
  for (int i = 0; i < kSteps; ++i) {
    const auto start = Clock::now();
    bar->setValue(bar->value() + kStepPx);
    window->repaint();
    QApplication::processEvents();
    steps.push_back(ms(Clock::now() - start));
  }
  return median(steps);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int rounds = 15;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));

  const pb::Digest few = digestWith(kFewActions);
  const pb::Digest many = digestWith(kManyActions);

  Page page;
  std::vector<double> fewTimes, manyTimes;
  firstPaint(few, page);  // warm fonts and caches
  for (int r = 0; r < rounds; ++r) {
    fewTimes.push_back(firstPaint(few, page));
    manyTimes.push_back(firstPaint(many, page));
  }

  Page shown;
  const double before = residentMiB();
  DigestView* view = nullptr;
  firstPaint(many, shown, &view);
  const double afterPaint = residentMiB();
  const double digestStep = scrollStep(shown.scroll, &shown.window);
  const double afterScroll = residentMiB();

  QStringList rows;
  for (int i = 0; i < kManyActions; ++i)
    rows.append(QStringLiteral("#%1 device.suspend anvik → device dev-%1").arg(i));
  QStringListModel model(rows);
  QListView list;
  list.setModel(&model);
  list.setUniformItemSizes(true);
  list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list.resize(1280, 800);
  list.show();
  QApplication::processEvents();
  const double listStep = scrollStep(&list, &list);

  const double fewMedian = median(fewTimes);
  const double manyMedian = median(manyTimes);
  std::printf("first paint: %d actions %.2f ms, %d actions %.2f ms, ratio %.2f (target <= 1.5)\n",
              kFewActions, fewMedian, kManyActions, manyMedian, manyMedian / fewMedian);
  std::printf("scroll step: digest %.3f ms, bare QListView %.3f ms, ratio %.2f (target <= 1.5)\n", digestStep,
              listStep, digestStep / listStep);
  std::printf("memory: +%.1f MiB at first paint, +%.1f MiB after %d steps (target < 30)\n",
              afterPaint - before, afterScroll - before, kSteps);
  return 0;
}
