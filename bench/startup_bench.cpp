// Starts a program several times and reports the time from spawn to its first painted frame and
// its peak resident memory, next to a baseline program measured in the same run, as ratios.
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

// Filled by one runOnce call. When that call returns false the values are not a usable
// measurement, and main discards them.
struct Sample {
  double firstPaintMs = 0;
  double peakRssMiB = 0;
};

// Spawns the program with its stdout on a pipe and reads until the text "first-paint" arrives,
// then waits for the process to end. Returns false if no paint was reported.
bool runOnce(const char* program, Sample& sample) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  // Taken before fork, so the measured time includes process creation, exec and dynamic loading.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    setenv("ORVEL_REPORT_FIRST_PAINT", "1", 1);
    // Returns only on failure. The child then exits with 127 without flushing stdio buffers copied
    // from the parent, the pipe closes, and the parent sees a run without paint.
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its own write end, or read would never report end of file when the child
  // dies before painting.
  close(pipeFds[1]);
  std::string seen;
  char buffer[256];
  bool painted = false;
  while (!painted) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    // Output accumulates because one read may end in the middle of the marker, such as "first-pa"
    // and then "int".
    seen.append(buffer, static_cast<size_t>(n));
    if (seen.find("first-paint") != std::string::npos) {
      painted = true;
      sample.firstPaintMs =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
  }
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  // Blocks until the child exits, so the program has to end by itself after painting. The usage
  // covers its whole life, not just the time up to the first paint.
  wait4(pid, &status, 0, &usage);
  // Linux gives ru_maxrss in KiB, so 51200 becomes 50 MiB.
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
    // Text that is not a number becomes 0 and is raised to 3, which also keeps the vectors below
    // from being empty.
    runs = std::max(3, std::atoi(argv[2]));
    arg = 3;
  }
  if (argc - arg != 2) {
    std::fprintf(stderr, "usage: startup_bench [--runs N] PROGRAM BASELINE\n");
    return 2;
  }
  const char* program = argv[arg];
  const char* baseline = argv[arg + 1];
  // Both children inherit this setting, and the report below can rely on the variable being set.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  // Interleaved, so that a slow moment of the machine hits both alike; the ratio is per pair.
  std::vector<double> paintRatios, memoryRatios, programPaint, baselinePaint, programRss, baselineRss;
  Sample warm;
  // Unrecorded first runs, so that loading files from a cold disk cache does not count against the
  // first pair.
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
    // 120 ms against 100 ms gives 1.20; below 1 the program is faster than the baseline.
    paintRatios.push_back(p.firstPaintMs / b.firstPaintMs);
    memoryRatios.push_back(p.peakRssMiB / b.peakRssMiB);
  }
  std::printf("runs: %d (platform %s)\n", runs, std::getenv("QT_QPA_PLATFORM"));
  std::printf("first paint  median %.1f ms vs baseline %.1f ms; ratio median %.2f (min %.2f, max %.2f)\n",
              median(programPaint), median(baselinePaint), median(paintRatios),
              *std::min_element(paintRatios.begin(), paintRatios.end()),
              *std::max_element(paintRatios.begin(), paintRatios.end()));
  std::printf("peak memory  median %.1f MiB vs baseline %.1f MiB; ratio median %.2f (min %.2f, max %.2f)\n",
              median(programRss), median(baselineRss), median(memoryRatios),
              *std::min_element(memoryRatios.begin(), memoryRatios.end()),
              *std::max_element(memoryRatios.begin(), memoryRatios.end()));
  return 0;
}
