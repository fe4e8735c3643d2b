// Peak memory beside the tools that do the same reading: --check all over
// H (100 areas of 10,000 listed files, each on disk) beside `ls -lR` of
// the same directories, and one area of 30,000 entries open in the file
// selector (the real binary in a pseudo-terminal, its peak read from
// /proc) beside `cat` of its listing. Each figure is the median of the
// runs, taken in turn with the anchor's. Board H's million files take some
// minutes to make: ORVANTO_BENCH_KEEP=DIR keeps it in DIR/H-files, and a
// later run is given that folder instead.
//
//   build/bench/peak_memory [RUNS] [KEPT_BOARD_H]   (5 runs by default)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "support/host_builder.h"
#include "support/pty_terminal.h"

namespace {

// The peak resident set of a running process in MiB (VmHWM), -1 unknown.
double HighWaterMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

void ReportPeak(const std::string& what, const std::vector<double>& ours,
                const std::string& anchor, const std::vector<double>& theirs, double most) {
  bench::Report(what, bench::FromRuns(ours, theirs), anchor, most, "MiB", 1);
}

// board: a board H kept by an earlier run (ORVANTO_BENCH_KEEP), or empty
// to build one.
void CheckBoard(int runs, const std::string& board) {
  std::optional<HostBuilder> built;
  std::string root = board;
  if (root.empty()) {
    built.emplace();
    bench::BuildBoard(*built, 100, 10000, true);
    bench::KeepBoard(built->root(), "H-files");
    root = built->root();
  } else {
    setenv("ORVANTO_DRIVE_C", (root + "/drive_c").c_str(), 1);
  }
  const std::vector<std::string> check = {bench::Binary(), "--check", "all"};
  const std::vector<std::string> ls = {"ls", "-lR", root + "/drive_c"};
  std::vector<double> ours, theirs;
  bench::PeakMiB(root, check);
  for (int i = 0; i < runs; ++i) {
    ours.push_back(bench::PeakMiB(root, check));
    theirs.push_back(bench::PeakMiB(root, ls));
  }
  std::printf("Board H with its files: 100 areas x 10,000 entries, %d runs:\n", runs);
  ReportPeak("--check all, peak", ours, "ls -lR, peak", theirs, 2.0);
}

// The peak of the binary with the area's file list on the screen.
double OpenAreaPeak(const HostBuilder& host) {
  PtyTerminal term;
  if (!term.Start(bench::Binary(), {}, host.root(),
                  {"ORVANTO_DRIVE_C=" + host.HostPath("C:\\")}) ||
      !term.WaitForTextAnywhere("- Select An Area To Work On -", 10000)) {
    std::fprintf(stderr, "peak_memory: the program did not start\n%s", term.Dump().c_str());
    return -1;
  }
  term.Send("\r");
  if (!term.WaitForTextAnywhere("- Select A File To Work On -", 20000)) {
    std::fprintf(stderr, "peak_memory: the area did not open\n%s", term.Dump().c_str());
    return -1;
  }
  // Down to the last entry and back: every entry has been drawn once.
  term.Send("\x1b[F");
  term.WaitFor([] { return false; }, 300);
  const double peak = HighWaterMiB(term.pid());
  term.Send("\x1b\x1bx");
  term.WaitForExit(10000);
  return peak;
}

void OpenArea(int runs) {
  HostBuilder host;
  const std::vector<std::string> listing = bench::BuildBoard(host, 1, 30000, false);
  const std::vector<std::string> cat = {"cat", listing.front()};
  std::vector<double> ours, theirs;
  for (int i = 0; i < runs; ++i) {
    ours.push_back(OpenAreaPeak(host));
    theirs.push_back(bench::PeakMiB(host.root(), cat));
  }
  std::printf("One area of 30,000 entries, %d runs:\n", runs);
  ReportPeak("the area open in the screens, peak", ours, "cat of the listing, peak", theirs, 2.0);
  // What the program takes with next to nothing open, for scale.
  HostBuilder small;
  bench::BuildBoard(small, 1, 10, false);
  std::printf("%-40s %9.1f MiB\n", "an area of 10 entries open, peak", OpenAreaPeak(small));
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string board;
  for (int i = 1; i < argc; ++i) {
    if (std::atoi(argv[i]) > 0)
      runs = std::atoi(argv[i]);
    else
      board = argv[i];
  }
  OpenArea(runs);
  CheckBoard(runs, board);
  return 0;
}
