// The console at rest: a signed-in demo console left on each destination (and on a device's page,
// and signed out on the sign-in screen), against a bare Qt window, in one run. Each runs as a child
// process of this program; once it has shown its screen and settled, the processor time it uses
// (user and system, from /proc/PID/stat) is read over the measured stretch. Children run a few at
// a time, each batch with its own bare window.
//
//   idle_bench [--seconds N] [--settle N] [--parallel N]
//   idle_bench --child bare | signin | USER DESTINATION   (what the parent starts)
//
// The demo runs as in the program: the wall clock, its own timers, simulated activity and its
// answers' latency; the pairings page redraws its countdowns every second.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QTimer>

#include "api/activation_api.h"
#include "core/auth_api.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "fake/fake_backend.h"
#include "main/app_theme.h"
#include "main/home_pages_factory.h"
#include "main/varnet_app.h"
#include "ui/controls/app_palette.h"
#include "ui/demo/fake_demo_panel.h"
#include "ui/screens/device/device_detail_screen.h"

namespace {

void ready() {
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
}

int bareChild(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare"));
  window.resize(1280, 800);
  window.show();
  QTimer::singleShot(0, &window, ready);
  return QApplication::exec();
}

QCoro::Task<> signInAndGo(FakeBackend& backend, Session& session, VarnetApp& root, QString user,
                          QString destination) {
  LoginRequest request{.operatorId = QStringLiteral("demo-b"),
                       .user = user,
                       .password = QStringLiteral("demo"),
                       .totp = QStringLiteral("123456")};
  SessionState state = co_await backend.auth()->login(std::move(request));
  session.signIn(std::move(state));
  const bool device = destination == QLatin1String("device");
  root.context().navigation->select(device ? QStringLiteral("devices") : destination);
  if (device) {
    const QString firstPage;
    const QList<varnet::activation::v1::DeviceStatus> anyStatus;
    const auto listed = co_await backend.activation()->listDevices(firstPage, anyStatus);
    if (!listed.devices().empty())
      DeviceDetailScreen::open(root.context(), QString::fromStdString(listed.devices(0).id()),
                               QStringLiteral("Devices"));
  }
  ready();
}

int consoleChild(int argc, char** argv, const QString& user, const QString& destination) {
  QApplication application(argc, argv);
  QApplication::setPalette(AppPalette::light());
  AppTheme::install();
  Session session;
  FakeBackend backend(FakeBackend::Options{.session = &session});
  session.setAuth(backend.auth());
  FakeDemoPanel demo(&backend);
  VarnetApp root(
      VarnetApp::Options{.session = &session, .backend = &backend, .demo = &demo, .pages = homePages()});
  root.resize(1280, 800);
  root.show();
  if (user.isEmpty())
    QTimer::singleShot(0, &root, ready);
  else
    signInAndGo(backend, session, root, user, destination);
  return QApplication::exec();
}

struct Child {
  std::string name;
  std::vector<std::string> args;
  pid_t pid = -1;
  int out = -1;
  double cpuSeconds = -1;
  double residentMiB = -1;
};

// User and system time of a process so far, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name may hold spaces; the fields after it are separated by single spaces.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int n = 3; fields >> field; ++n) {
    if (n == 14) utime = std::stoull(field);
    if (n == 15) {
      stime = std::stoull(field);
      break;
    }
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Resident memory of a process now, in MiB. This benchmark's consoles link AppDev (every folder of
// both backends, with grpc++), so they hold more than the program, which links App.
double residentMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

bool start(const char* self, Child& child) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  child.pid = fork();
  if (child.pid < 0) return false;
  if (child.pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv{const_cast<char*>(self), const_cast<char*>("--child")};
    for (std::string& arg : child.args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(self, argv.data());
    _exit(127);
  }
  close(fds[1]);
  child.out = fds[0];
  return true;
}

bool waitReady(Child& child) {
  std::string seen;
  char buffer[256];
  while (seen.find("ready") == std::string::npos) {
    const ssize_t n = read(child.out, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, size_t(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
    if (std::strcmp(argv[2], "bare") == 0) return bareChild(argc, argv);
    if (std::strcmp(argv[2], "signin") == 0) return consoleChild(argc, argv, {}, {});
    if (argc >= 4)
      return consoleChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    return 64;
  }
  int seconds = 30, settle = 5, parallel = 4;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--settle") == 0) settle = std::max(0, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--parallel") == 0) parallel = std::max(1, std::atoi(argv[i + 1]));
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  std::vector<Child> consoles{{"sign-in screen", {"signin"}}};
  for (const char* destination : {"pairings", "activate", "devices", "proposals", "settings", "device"})
    consoles.push_back({std::string("anvik (agent): ") + destination, {"anvik", destination}});
  consoles.push_back({"borel (approver): proposals", {"borel", "proposals"}});
  consoles.push_back({"cadmo (auditor): owner", {"cadmo", "owner"}});
  consoles.push_back({"dessa (witness): owner", {"dessa", "owner"}});

  std::vector<double> bare;
  std::vector<double> bareResident;
  for (size_t first = 0; first < consoles.size(); first += size_t(parallel)) {
    std::vector<Child*> batch;
    Child baseline{"bare window", {"bare"}};
    batch.push_back(&baseline);
    for (size_t i = first; i < std::min(consoles.size(), first + size_t(parallel)); ++i)
      batch.push_back(&consoles[i]);
    for (Child* child : batch) {
      if (!start(argv[0], *child) || !waitReady(*child)) {
        std::fprintf(stderr, "%s: did not start\n", child->name.c_str());
        return 1;
      }
    }
    sleep(unsigned(settle));
    std::vector<double> before;
    for (Child* child : batch) before.push_back(cpuSeconds(child->pid));
    sleep(unsigned(seconds));
    for (size_t i = 0; i < batch.size(); ++i) {
      batch[i]->cpuSeconds = cpuSeconds(batch[i]->pid) - before[i];
      batch[i]->residentMiB = residentMiB(batch[i]->pid);
    }
    for (Child* child : batch) {
      kill(child->pid, SIGTERM);
      waitpid(child->pid, nullptr, 0);
      close(child->out);
    }
    bare.push_back(baseline.cpuSeconds);
    bareResident.push_back(baseline.residentMiB);
  }

  std::sort(bare.begin(), bare.end());
  const double bareShare = 100 * bare[bare.size() / 2] / seconds;
  std::printf("processor time over %d s after %d s settled (platform %s), %% of one core\n", seconds, settle,
              std::getenv("QT_QPA_PLATFORM"));
  std::sort(bareResident.begin(), bareResident.end());
  std::printf("  %-32s %6.2f %%  (median of %zu), resident %.1f MiB\n", "bare window", bareShare, bare.size(),
              bareResident[bareResident.size() / 2]);
  bool met = true;
  for (const Child& child : consoles) {
    const double share = 100 * child.cpuSeconds / seconds;
    const bool within = share - bareShare <= 1.0;
    met = met && within;
    std::printf("  %-32s %6.2f %%  (%+.2f against the bare window)%s, resident %.1f MiB\n",
                child.name.c_str(), share, share - bareShare, within ? "" : "  over the 1 % target",
                child.residentMiB);
  }
  std::printf("target (within 1 %% of one core of the bare window): %s\n", met ? "met" : "NOT met");
  return 0;
}
