// Starts a program several times and reports the time from spawn to its first painted frame and
// its peak resident memory, next to a baseline program measured in the same run, as ratios. The
// peak is read twice: when the program reports its first frame (from its /proc status, while it
// still runs), and when it has ended. The baselines end at their first frame; the console opens its
// update and live modules in the turn after it, on a pool thread, so its peak to the end also holds
// whatever of those the loader had mapped by then.
//
//   startup_bench [--runs N] PROGRAM BASELINE
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sample {
  double firstPaintMs = 0;
  double paintPeakRssMiB = 0;
  double peakRssMiB = 0;
};

// The process's peak resident size so far (VmHWM), in MiB; 0 when it cannot be read.
double peakSoFarMiB(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* status = std::fopen(path.c_str(), "r");
  if (!status) return 0;
  char line[256];
  double kib = 0;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) {
      kib = std::atof(line + 6);
      break;
    }
  }
  std::fclose(status);
  return kib / 1024.0;
}

bool runOnce(const char* program, Sample& sample) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    setenv("ORVEL_REPORT_FIRST_PAINT", "1", 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  std::string seen;
  char buffer[256];
  bool painted = false;
  while (!painted) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
    if (seen.find("first-paint") != std::string::npos) {
      painted = true;
      sample.firstPaintMs =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      sample.paintPeakRssMiB = peakSoFarMiB(pid);
    }
  }
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  sample.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return painted;
}

// Sorts its own copy, leaving the caller's order intact. The input must not be empty; with an even
// count the upper middle value is taken, so four values give the third smallest.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  int arg = 1;
  if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
    runs = std::max(3, std::atoi(argv[2]));
    arg = 3;
  }
  if (argc - arg != 2) {
    std::fprintf(stderr, "usage: startup_bench [--runs N] PROGRAM BASELINE\n");
    return 2;
  }
  const char* program = argv[arg];
  const char* baseline = argv[arg + 1];
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  // Interleaved, so that a slow moment of the machine hits both alike; the ratio is per pair.
  std::vector<double> paintRatios, memoryRatios, programPaint, baselinePaint, programRss, baselineRss;
  std::vector<double> paintMemoryRatios, programPaintRss, baselinePaintRss;
  Sample warm;
  runOnce(program, warm);
  runOnce(baseline, warm);
  for (int i = 0; i < runs; ++i) {
    Sample p, b;
    if (!runOnce(program, p) || !runOnce(baseline, b)) {
      std::fprintf(stderr, "run %d: a program ended without painting\n", i);
      return 1;
    }
    programPaint.push_back(p.firstPaintMs);
    baselinePaint.push_back(b.firstPaintMs);
    programRss.push_back(p.peakRssMiB);
    baselineRss.push_back(b.peakRssMiB);
    paintRatios.push_back(p.firstPaintMs / b.firstPaintMs);
    memoryRatios.push_back(p.peakRssMiB / b.peakRssMiB);
    programPaintRss.push_back(p.paintPeakRssMiB);
    baselinePaintRss.push_back(b.paintPeakRssMiB);
    if (b.paintPeakRssMiB > 0) paintMemoryRatios.push_back(p.paintPeakRssMiB / b.paintPeakRssMiB);
  }
  std::printf("runs: %d (platform %s)\n", runs, std::getenv("QT_QPA_PLATFORM"));
  std::printf("first paint  median %.1f ms vs baseline %.1f ms; ratio median %.2f (min %.2f, max %.2f)\n",
              median(programPaint), median(baselinePaint), median(paintRatios),
              *std::min_element(paintRatios.begin(), paintRatios.end()),
              *std::max_element(paintRatios.begin(), paintRatios.end()));
  if (!paintMemoryRatios.empty())
    std::printf(
        "peak memory to the first paint  median %.1f MiB vs baseline %.1f MiB; ratio median %.2f (min %.2f, "
        "max %.2f)\n",
        median(programPaintRss), median(baselinePaintRss), median(paintMemoryRatios),
        *std::min_element(paintMemoryRatios.begin(), paintMemoryRatios.end()),
        *std::max_element(paintMemoryRatios.begin(), paintMemoryRatios.end()));
  std::printf(
      "peak memory to the end  median %.1f MiB vs baseline %.1f MiB; ratio median %.2f (min %.2f, max "
      "%.2f)\n",
      median(programRss), median(baselineRss), median(memoryRatios),
      *std::min_element(memoryRatios.begin(), memoryRatios.end()),
      *std::max_element(memoryRatios.begin(), memoryRatios.end()));
  return 0;
}
