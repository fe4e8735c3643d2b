// What ORVANTO costs while it waits: the CPU time of the real binary idling
// in the area selector and in the file selector (read from /proc), beside a
// C program that only keeps the same blinking clock, and the bytes one Down
// key sends to the terminal. Two rounds, the yardstick and ORVANTO in turn;
// each figure is the best of its two, and each ratio is ORVANTO's best
// against the yardstick's best, OVER past 1.25x.
//
//   build/bench/idle [seconds] [orvanto binary]   (default 10 s in each selector)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/host_builder.h"
#include "support/pty_terminal.h"

namespace {

// CPU time of a process in seconds: the scheduler's nanosecond figure,
// finer than the clock ticks of /proc/<pid>/stat.
double CpuSeconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  schedstat >> nanoseconds;
  return nanoseconds / 1e9;
}

struct Snapshot {
  std::vector<EmulatedCell> cells;
};

Snapshot Take(const PtyTerminal& term) {
  Snapshot s;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) s.cells.push_back(term.CellAt(column, row));
  return s;
}

int ChangedCells(const Snapshot& a, const Snapshot& b) {
  int changed = 0;
  for (size_t i = 0; i < a.cells.size(); ++i) {
    const EmulatedCell &x = a.cells[i], &y = b.cells[i];
    // A blank shows only its background.
    const bool blank = x.code_point == U' ' && y.code_point == U' ';
    if (x.code_point != y.code_point || x.bg != y.bg ||
        (!blank && (x.fg != y.fg || x.blink != y.blink)))
      ++changed;
  }
  return changed;
}

double IdlePercent(PtyTerminal& term, int seconds) {
  double before = CpuSeconds(term.pid());
  auto start = std::chrono::steady_clock::now();
  term.WaitFor([] { return false; }, seconds * 1000);  // keeps reading the terminal
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return (CpuSeconds(term.pid()) - before) / wall * 100.0;
}

struct KeyCost {
  size_t bytes;
  int cells;  // cells that changed on the terminal's screen
};

// What the program writes for one key, once the screen shows its effect.
// The key is sent right after a clock change, so no tick falls inside.
KeyCost CostOfKey(PtyTerminal& term, const char* key, int bar_row) {
  std::string clock = term.TextAt(69, 25, 11);
  term.WaitFor([&] { return term.TextAt(69, 25, 11) != clock; }, 2000);
  Snapshot before = Take(term);
  size_t bytes = term.output().size();
  term.Send(key);
  term.WaitFor([&] { return term.CellAt(2, bar_row).bg == 1; }, 2000);
  term.WaitFor([] { return false; }, 50);
  return {term.output().size() - bytes, ChangedCells(before, Take(term))};
}

// The yardstick's CPU while it keeps its clock for that many seconds.
double YardstickIdlePercent(int seconds) {
  PtyTerminal term;
  if (!term.Start(BLINK_CLOCK_PATH, {}, "", {}) || !term.WaitForTextAnywhere("BLINKING CLOCK")) {
    std::fprintf(stderr, "idle: the yardstick did not start\n%s", term.Dump().c_str());
    std::exit(1);
  }
  const double idle = IdlePercent(term, seconds);
  term.Send("q");
  term.WaitForExit();
  return idle;
}

struct Round {
  double area_idle, file_idle;
  size_t first_frame;
  KeyCost area_down, file_down;
};

Round OrvantoRound(const std::string& program, HostBuilder& host, const std::string& drive, int seconds) {
  PtyTerminal term;
  if (!term.Start(program, {}, host.root(), {"ORVANTO_DRIVE_C=" + drive}) ||
      !term.WaitForTextAnywhere("- Select An Area To Work On -")) {
    std::fprintf(stderr, "idle: the program did not start\n%s", term.Dump().c_str());
    std::exit(1);
  }
  Round round;
  round.first_frame = term.output().size();
  round.area_idle = IdlePercent(term, seconds);
  round.area_down = CostOfKey(term, "\x1b[B", 7);
  term.Send("\x1b[A\r");
  term.WaitForTextAnywhere("- Select A File To Work On -");
  round.file_idle = IdlePercent(term, seconds);
  round.file_down = CostOfKey(term, "\x1b[B", 7);
  term.Send("\x1b\x1bx");
  term.WaitForExit();
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr double kGoal = 1.25;
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const std::string program = argc > 2 ? argv[2] : ORVANTO_BINARY_PATH;
  HostBuilder host;
  std::string drive = host.MapDrive('C');
  host.WriteNumberedBoard(20);
  std::vector<std::string> entries;
  for (int i = 1; i <= 40; ++i)
    entries.push_back(EntryLine("FILE" + std::to_string(i) + ".ZIP", 1000 * i, "01-01-96",
                                "A description of file number " + std::to_string(i)));
  host.WriteListing("C:\\AREA1\\SFFILES.BBS", {"Banner"}, entries);

  double yardstick = 1e9, area_idle = 1e9, file_idle = 1e9;
  Round last{};
  for (int round = 0; round < 2; ++round) {
    yardstick = std::min(yardstick, YardstickIdlePercent(seconds));
    last = OrvantoRound(program, host, drive, seconds);
    area_idle = std::min(area_idle, last.area_idle);
    file_idle = std::min(file_idle, last.file_idle);
  }
  const double area_ratio = area_idle / yardstick, file_ratio = file_idle / yardstick;

  std::printf("%-44s %12s\n", "measure (best of 2)", "figure");
  std::printf("%-44s %11.4f%%\n", "CPU of the C program keeping the clock", yardstick);
  std::printf("%-44s %11.4f%%   %.2fx%s\n", "CPU idle in the area selector (of one core)", area_idle,
              area_ratio, area_ratio > kGoal ? "  OVER" : "");
  std::printf("%-44s %11.4f%%   %.2fx%s\n", "CPU idle in the file selector (of one core)", file_idle,
              file_ratio, file_ratio > kGoal ? "  OVER" : "");
  std::printf("%-44s %10zu B\n", "first frame (start-up)", last.first_frame);
  std::printf("%-44s %10zu B for %d changed cells\n", "one Down in the area selector",
              last.area_down.bytes, last.area_down.cells);
  std::printf("%-44s %10zu B for %d changed cells\n", "one Down in the file selector",
              last.file_down.bytes, last.file_down.cells);
  std::printf("%-44s %10d B\n", "two rows of 77 cells as plain text", 2 * 77);
  // The two rows change colour across all 77 cells (154), and the status
  // line shows the new area's or entry's number.
  std::printf("goal: at most %.2fx the yardstick in both selectors\n", kGoal);
  return area_ratio <= kGoal && file_ratio <= kGoal ? 0 : 1;
}
