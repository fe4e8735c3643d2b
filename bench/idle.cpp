// What ORVANTO costs while it waits: the CPU time of the real binary idling
// in the area selector and in the file selector (read from /proc), and the
// bytes one Down key sends to the terminal.
//
//   build/bench/idle [seconds]     (default 10 s in each selector)

#include <unistd.h>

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

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  HostBuilder host;
  std::string drive = host.MapDrive('C');
  host.WriteNumberedBoard(20);
  std::vector<std::string> entries;
  for (int i = 1; i <= 40; ++i)
    entries.push_back(EntryLine("FILE" + std::to_string(i) + ".ZIP", 1000 * i, "01-01-96",
                                "A description of file number " + std::to_string(i)));
  host.WriteListing("C:\\AREA1\\SFFILES.BBS", {"Banner"}, entries);

  PtyTerminal term;
  if (!term.Start(ORVANTO_BINARY_PATH, {}, host.root(), {"ORVANTO_DRIVE_C=" + drive}) ||
      !term.WaitForTextAnywhere("- Select An Area To Work On -")) {
    std::fprintf(stderr, "idle: the program did not start\n%s", term.Dump().c_str());
    return 1;
  }
  size_t first_frame = term.output().size();
  double area_idle = IdlePercent(term, seconds);
  KeyCost area_down = CostOfKey(term, "\x1b[B", 7);
  term.Send("\x1b[A\r");
  term.WaitForTextAnywhere("- Select A File To Work On -");
  double file_idle = IdlePercent(term, seconds);
  KeyCost file_down = CostOfKey(term, "\x1b[B", 7);
  term.Send("\x1b\x1bx");
  term.WaitForExit();

  std::printf("%-44s %12s\n", "measure", "figure");
  std::printf("%-44s %11.3f%%\n", "CPU idle in the area selector (of one core)", area_idle);
  std::printf("%-44s %11.3f%%\n", "CPU idle in the file selector (of one core)", file_idle);
  std::printf("%-44s %10zu B\n", "first frame (start-up)", first_frame);
  std::printf("%-44s %10zu B for %d changed cells\n", "one Down in the area selector",
              area_down.bytes, area_down.cells);
  std::printf("%-44s %10zu B for %d changed cells\n", "one Down in the file selector",
              file_down.bytes, file_down.cells);
  std::printf("%-44s %10d B\n", "two rows of 77 cells as plain text", 2 * 77);
  // The two rows change colour across all 77 cells (154), and the status
  // line shows the new area's or entry's number.
  bool ok = area_idle < 1.0 && file_idle < 1.0;
  std::printf("idle under 1%% of a core: %s\n", ok ? "yes" : "NO");
  return ok ? 0 : 1;
}
