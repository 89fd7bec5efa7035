// The devices list with 100,000 loaded rows against a bare QListView, in one run:
//
//   scroll: 1,000 steps (scrollTo row 99,999·i/1,000, then the event loop paints) in windows of
//           1280x800 and 400x600; the median step of the devices screen over the bare list's. The
//           bare list has the size, row height and frame the devices list has in that window, so
//           both paint the same rows per step (printed for both).
//   events: 10,000 watch events (a third each: updates, top inserts, removals) applied by the list
//           model at 100,000 rows and at 1,000 rows; the time per event at 100,000 over the time
//           at 1,000. Then the same events through the shown screen, each painted before the next.
//
//   devices_bench [--rounds N] [--scroll-only] [--size WxH]
//
// For instruction counts, run one size under callgrind, collecting in bareSteps and ourSteps only
// (--toggle-collect='*bareSteps*' --toggle-collect='*ourSteps*'), with --rounds 1 --scroll-only
// --size 1280x800, and read their inclusive counts: 1,000 steps each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <QAbstractListModel>
#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include "activation/v1/activation.pb.h"
#include "api/activation_api.h"
#include "api/backend.h"
#include "api/device_watch.h"
#include "core/session.h"
#include "support/counting_delegate.h"
#include "ui/screens/devices/device_list_model.h"
#include "ui/screens/devices/device_watch_loop.h"
#include "ui/screens/devices/devices_screen.h"

namespace pb = varnet::activation::v1;
using Clock = std::chrono::steady_clock;

namespace {

// Row count of the bare list and of the large runs. scrollSteps derives its target rows from this
// constant and not from the model it is given, so a model passed there must hold this many rows.
constexpr int kRows = 100'000;
constexpr int kSmallRows = 1'000;
constexpr int kSteps = 1'000;
// Split by i % 3, this gives 3,334 updates, 3,333 inserts and 3,333 removals. A removal follows
// each insert, so the list stays at its starting size or one above it, and the time per event
// belongs to that size.
constexpr int kEvents = 10'000;

// Everything but last_seen follows from n, so the same n names the same device in the page and in
// the events. For n = 5: id dev-000005, account ACC-100005, the sports add-on, dormant, push
// failed after 2 attempts, distant latency, version 6. Status, push state and latency share n % 3
// and so change together.
pb::Device makeDevice(int n) {
  static const pb::DeviceStatus kStatuses[] = {pb::DEVICE_STATUS_ACTIVE, pb::DEVICE_STATUS_SUSPENDED,
                                               pb::DEVICE_STATUS_DORMANT};
  static const pb::PushState kPushes[] = {pb::PUSH_STATE_SYNCED, pb::PUSH_STATE_PENDING,
                                          pb::PUSH_STATE_FAILED};
  static const pb::LatencyClass kLatencies[] = {pb::LATENCY_CLASS_LOCAL, pb::LATENCY_CLASS_REGIONAL,
                                                pb::LATENCY_CLASS_DISTANT};
  pb::Device d;
  d.set_id(QStringLiteral("dev-%1").arg(n, 6, 10, QLatin1Char('0')).toStdString());
  d.set_operator_id("demo-b");
  d.set_account_id(QStringLiteral("ACC-%1").arg(100000 + n % 5000).toStdString());
  d.set_label(QStringLiteral("Living room %1").arg(n).toStdString());
  d.set_base_package("base.family");
  if (n % 2) d.add_addons("addon.sports");
  d.set_status(kStatuses[n % 3]);
  d.mutable_push()->set_state(kPushes[n % 3]);
  d.mutable_push()->set_attempts(1 + n % 4);
  d.set_latency_class(kLatencies[n % 3]);
  d.set_version(1 + n % 7);
  // Spreads the last contact over the past two hours. It reads the clock at the call, so two calls
  // with the same n can differ in this field.
  d.mutable_last_seen()->set_seconds(QDateTime::currentSecsSinceEpoch() - n % 7200);
  return d;
}

// Serves one page holding every device, and a watch the bench feeds.
class BenchActivation final : public ActivationApi {
 public:
  explicit BenchActivation(int rows) {
    for (int n = 0; n < rows; ++n) *m_page.add_devices() = makeDevice(n);
  }
  // Points at the watch handed out last and does not own it. It is null until watchDevices is
  // called, and usable only while the caller of watchDevices keeps that object.
  DeviceWatch* watch = nullptr;

  // Token, filter and account are ignored, since the page holds all rows at once.
  QCoro::Task<pb::ListDevicesResponse> listDevices(QString, QList<DeviceStatus>, QString) override {
    co_return m_page;
  }
  // The caller gets ownership. The raw pointer kept here is how screenEvents pushes events into
  // the watch the screen is reading.
  std::unique_ptr<DeviceWatch> watchDevices(qint64) override {
    auto made = std::make_unique<DeviceWatch>();
    watch = made.get();
    return made;
  }
  // These bodies contain no co_return, so they are plain functions and not coroutines: the
  // exception leaves at the call itself, before there is a task to await.
  QCoro::Task<QList<Package>> listPackages() override { throw std::logic_error("unused"); }
  QCoro::Task<pb::ListPendingPairingsResponse> listPendingPairings() override {
    throw std::logic_error("unused");
  }
  QCoro::Task<pb::ActivateDeviceResponse> activateDevice(ActivateDeviceArgs) override {
    throw std::logic_error("unused");
  }
  QCoro::Task<Device> getDevice(QString) override { throw std::logic_error("unused"); }
  QCoro::Task<pb::SetPackageResponse> setPackage(SetPackageArgs) override {
    throw std::logic_error("unused");
  }
  QCoro::Task<Device> suspendDevice(DeviceWriteArgs) override { throw std::logic_error("unused"); }
  QCoro::Task<Device> resumeDevice(DeviceWriteArgs) override { throw std::logic_error("unused"); }
  QCoro::Task<pb::ReplaceDeviceResponse> replaceDevice(ReplaceDeviceArgs) override {
    throw std::logic_error("unused");
  }
  QCoro::Task<Device> revokeDevice(RevokeDeviceArgs) override { throw std::logic_error("unused"); }
  QCoro::Task<Proposal> removeDevice(DeviceWriteArgs) override { throw std::logic_error("unused"); }
  QCoro::Task<pb::ListJournalResponse> listJournal(QString, QString) override {
    throw std::logic_error("unused");
  }
  QCoro::Task<pb::ListProposalsResponse> listProposals(QList<ProposalState>) override {
    throw std::logic_error("unused");
  }
  QCoro::Task<Proposal> decideProposal(QString, bool, QString) override { throw std::logic_error("unused"); }

  // Lets modelEvents fill a list model straight from the page, with no coroutine and no screen in
  // between.
  const pb::ListDevicesResponse& page() const { return m_page; }

 private:
  pb::ListDevicesResponse m_page;
};

// Only the activation side exists. The other two accessors return null, so a screen run on this
// backend must not depend on them. The api is a member, so its pointer is good for as long as the
// backend lives.
class BenchBackend final : public Backend {
 public:
  explicit BenchBackend(int rows) : api(rows) {}
  BenchActivation api;
  ActivationApi* activation() override { return &api; }
  AssuranceApi* assurance() override { return nullptr; }
  AuthApi* auth() override { return nullptr; }
  bool isLive() const override { return false; }
};

// The baseline: a plain model and a delegate painting a title, a subtitle and three chips, in rows
// as high as the devices list's, so that both paint the same rows per step.
class BareModel final : public QAbstractListModel {
 public:
  // A valid parent means Qt is asking for the children of a row, and a flat list has none.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kRows; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return QStringLiteral("dev-%1").arg(index.row(), 6, 10, QLatin1Char('0'));
  }
};

class BareDelegate final : public QStyledItemDelegate {
 public:
  explicit BareDelegate(int rowHeight) : m_rowHeight(rowHeight) {}
  mutable qint64 painted = 0;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    ++painted;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(8, 4, -8, -4);
    painter->drawText(QRect(r.left(), r.top(), r.width() / 2, 22), Qt::AlignVCenter,
                      index.data().toString() + QStringLiteral("  Living room"));
    painter->drawText(QRect(r.left(), r.top() + 24, r.width() / 2, 18), Qt::AlignVCenter,
                      QStringLiteral("last seen 5 min ago · account ACC-100001 · v3"));
    int x = r.right() - 3 * 86;
    for (const char* chip : {"active", "SYNCED", "local"}) {
      QPainterPath capsule;
      capsule.addRoundedRect(QRectF(x, r.top() + 10, 80, 22), 11, 11);
      painter->fillPath(capsule, QColor(0x30, 0xa0, 0x60, 60));
      painter->drawText(QRect(x + 8, r.top() + 10, 64, 22), Qt::AlignVCenter, QString::fromLatin1(chip));
      x += 86;
    }
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {200, m_rowHeight};
  }

 private:
  int m_rowHeight;
};

// One scroll run: the median step (ms) and the rows painted per step.
struct ScrollRun {
  double stepMs = 0;
  double rowsPerStep = 0;
};

// Takes a copy because sorting reorders it. With an even count it returns the upper of the two
// middle values and no average: for the default two rounds that is the slower round. An empty list
// gives 0.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The steady clock does not jump when the system time is set, so differences cannot go negative.
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Median time of one scroll step (ms).
double scrollSteps(QAbstractItemView* view, QAbstractItemModel* model) {
  std::vector<double> steps;
  steps.reserve(kSteps);
  for (int i = 0; i < kSteps; ++i) {
    const auto start = Clock::now();
    // Steps are about 100 rows apart: i = 1 gives row 99, and the last, i = 999, gives row 99,899.
    // In the bare list that is about 5,200 px, far more than a window's height, so each step after
    // the first brings in a full set of new rows. The qint64 keeps the product from overflowing if
    // the constants grow.
    view->scrollTo(model->index(int(qint64(kRows - 1) * i / kSteps), 0));
    // Scrolling only schedules the repaint. The event loop has to run inside the timed span for
    // the painting to be counted.
    QApplication::processEvents();
    steps.push_back(msSince(start));
  }
  return median(steps);
}

// The steps of each list in a function of its own, so that callgrind counts them apart.
[[gnu::noipa]] double bareSteps(QAbstractItemView* view, QAbstractItemModel* model) {
  return scrollSteps(view, model);
}
[[gnu::noipa]] double ourSteps(QAbstractItemView* view, QAbstractItemModel* model) {
  return scrollSteps(view, model);
}

// The bare list in a widget of the devices list's size, with its row height and frame.
ScrollRun scrollBare(QSize size, int rowHeight, QFrame::Shape frame) {
  BareModel model;
  BareDelegate delegate(rowHeight);
  QListView view;
  view.setFrameShape(frame);
  view.setUniformItemSizes(true);
  view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view.setItemDelegate(&delegate);
  view.setModel(&model);
  view.resize(size);
  view.show();
  QApplication::processEvents();
  delegate.painted = 0;
  const double step = bareSteps(&view, &model);
  return {.stepMs = step, .rowsPerStep = double(delegate.painted) / kSteps};
}

// The screen holds pointers to the session and the backend, so both are declared before it and
// outlive it.
struct ScreenRig {
  explicit ScreenRig(int rows) : backend(rows) {
    session.signIn(SessionState{.accessToken = QStringLiteral("t"),
                                .expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600),
                                .operatorId = QStringLiteral("demo-b")});
    // The loop below runs events until the screen has finished loading, so users of a rig start
    // with the rows in place and loading is not part of their figures.
    screen = std::make_unique<DevicesScreen>(AppContext{.session = &session, .backend = &backend});
    while (screen->isLoading()) QApplication::processEvents();
  }
  Session session;
  BenchBackend backend;
  std::unique_ptr<DevicesScreen> screen;
};

// The devices list as the screen lays it out at this window size.
QListView* shownList(ScreenRig& rig, QSize size) {
  rig.screen->resize(size);
  rig.screen->show();
  QApplication::processEvents();
  return rig.screen->findChild<QListView*>(QStringLiteral("devices-list"));
}

ScrollRun scrollDevices(ScreenRig& rig, QSize size) {
  QListView* list = shownList(rig, size);
  QAbstractItemDelegate* own = list->itemDelegate();
  CountingDelegate counting(own);
  list->setItemDelegate(&counting);
  const double step = ourSteps(list, rig.screen->model());
  list->setItemDelegate(own);
  return {.stepMs = step, .rowsPerStep = double(counting.painted) / kSteps};
}

// A third each: an update of a listed device, a new device at the top, a listed device revoked.
std::vector<pb::DeviceEvent> makeEvents(int rows) {
  // A fixed seed makes the picks repeat from run to run, so figures from different runs come from
  // the same sequence of devices.
  std::mt19937 random(7);
  std::vector<pb::DeviceEvent> events;
  // Holds the numbers of the devices present at this point in the sequence, so updates and
  // removals name devices the list really has.
  std::vector<int> listed(static_cast<size_t>(rows));
  for (int n = 0; n < rows; ++n) listed[static_cast<size_t>(n)] = n;
  // New devices start at dev-100001, above every id a page can hold at either size, so an insert
  // never turns into an update of a listed row.
  int next = kRows + 1;
  for (int i = 0; i < kEvents; ++i) {
    pb::DeviceEvent event;
    event.set_seq(i + 1);
    // Drawn for inserts as well, which do not use it. The list cannot be empty here, because each
    // removal comes right after an insert.
    const size_t at = random() % listed.size();
    switch (i % 3) {
      case 0: {
        pb::Device d = makeDevice(listed[at]);
        // makeDevice gives versions 1 to 7, so an update is newer than the loaded row, and a later
        // update of the same device is newer still.
        d.set_version(100 + i);
        *event.mutable_device() = d;
        break;
      }
      case 1:
        *event.mutable_device() = makeDevice(next);
        listed.push_back(next++);
        break;
      default: {
        pb::Device d = makeDevice(listed[at]);
        d.set_status(pb::DEVICE_STATUS_REVOKED);
        *event.mutable_device() = d;
        // Fills the gap with the last number, which keeps removal constant in time. Order has no
        // meaning here: taking index 1 out of 0, 1, 2, 3 leaves 0, 3, 2.
        listed[at] = listed.back();
        listed.pop_back();
        break;
      }
    }
    events.push_back(event);
  }
  return events;
}

// Per event (µs), the list model alone, as the screen drives it.
double modelEvents(int rows) {
  BenchActivation source(rows);
  DeviceListModel model;
  model.appendPage(source.page().devices());
  // Built before the clock starts, so making the messages is not charged to the model.
  const std::vector<pb::DeviceEvent> events = makeEvents(rows);
  const auto start = Clock::now();
  for (const pb::DeviceEvent& event : events) {
    if (event.device().status() == pb::DEVICE_STATUS_REVOKED)
      model.remove(QString::fromStdString(event.device().id()));
    else
      model.upsertFirst(event.device());
  }
  // Milliseconds times 1,000 over the event count: 50 ms in all would be 5 µs per event.
  return msSince(start) * 1000 / kEvents;
}

// Per event (µs), through the watch and the shown screen, each event painted before the next.
double screenEvents(int rows) {
  ScreenRig rig(rows);
  rig.screen->resize(1280, 800);
  rig.screen->show();
  QApplication::processEvents();
  const std::vector<pb::DeviceEvent> events = makeEvents(rows);
  // Read after the screen has loaded and run its events, because the pointer stays null until the
  // screen asks for a watch.
  DeviceWatch* watch = rig.backend.api.watch;
  const auto start = Clock::now();
  for (const pb::DeviceEvent& event : events) {
    // One event per hand-over, with the event loop run after it. A batch could be painted in a
    // single frame and would hide the cost per event.
    std::vector<DeviceWatch::Item> one;
    one.emplace_back(event);
    watch->handOver(std::move(one));
    QApplication::processEvents();
  }
  const double perEvent = msSince(start) * 1000 / kEvents;
  // Events that never reached the screen would make the run look fast. The warning marks such a
  // figure as worthless, though it is still returned.
  if (rig.screen->watchLoop()->eventCount() != kEvents) std::printf("events lost!\n");
  return perEvent;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int rounds = 2;
  bool scrollOnly = false;
  QList<QSize> sizes{QSize(1280, 800), QSize(400, 600)};
  for (int i = 1; i < argc; ++i) {
    if (i + 1 < argc && std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--scroll-only") == 0) scrollOnly = true;
    if (i + 1 < argc && std::strcmp(argv[i], "--size") == 0) {
      const QStringList wh = QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char('x'));
      if (wh.size() == 2) sizes = {QSize(wh[0].toInt(), wh[1].toInt())};
    }
  }
  QApplication app(argc, argv);

  std::printf("devices list, %d rows, %d scroll steps, %d round(s)\n", kRows, kSteps, rounds);
  ScreenRig rig(kRows);
  for (const QSize size : std::as_const(sizes)) {
    // The bare list gets the size, row height and frame of ours at this window size.
    QListView* list = shownList(rig, size);
    const QSize listSize = list->size();
    const int rowHeight = list->visualRect(rig.screen->model()->index(0, 0)).height();
    const QFrame::Shape frame = list->frameShape();
    std::vector<double> bare;
    std::vector<double> ours;
    ScrollRun bareRun;
    ScrollRun ourRun;
    for (int round = 0; round < rounds; ++round) {
      bareRun = scrollBare(listSize, rowHeight, frame);
      ourRun = scrollDevices(rig, size);
      bare.push_back(bareRun.stepMs);
      ours.push_back(ourRun.stepMs);
    }
    const double b = median(bare);
    const double o = median(ours);
    std::printf(
        "scroll %dx%d (list %dx%d, rows %d px): median step %.3f ms (bare QListView %.3f ms), ratio %.2f; "
        "rows painted per step %.1f (bare %.1f)\n",
        size.width(), size.height(), listSize.width(), listSize.height(), rowHeight, o, b, o / b,
        ourRun.rowsPerStep, bareRun.rowsPerStep);
  }
  rig.screen.reset();
  if (scrollOnly) return 0;

  std::vector<double> small;
  std::vector<double> large;
  for (int round = 0; round < rounds; ++round) {
    small.push_back(modelEvents(kSmallRows));
    large.push_back(modelEvents(kRows));
  }
  const double s = median(small);
  const double l = median(large);
  std::printf("events, model: %.2f us/event at %d rows, %.2f us/event at %d rows, ratio %.2f\n", l, kRows, s,
              kSmallRows, l / s);
  const double shownSmall = screenEvents(kSmallRows);
  const double shownLarge = screenEvents(kRows);
  std::printf(
      "events, shown screen, painted each: %.1f us/event at %d rows, %.1f us/event at %d rows, ratio %.2f\n",
      shownLarge, kRows, shownSmall, kSmallRows, shownLarge / shownSmall);
  return 0;
}
