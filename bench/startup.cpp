// Start-up time: from exec to the area list on the terminal, beside a
// statically linked program that writes one screen of text in one write,
// each run in a fresh pseudo-terminal, the two in turn.
//
//   build/bench/startup [runs] [orvanto binary]     (default 40 runs)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/host_builder.h"
#include "support/pty_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Report(const char* what, const std::vector<double>& ms) {
  std::printf("%-34s %8.3f %8.3f %8.3f\n", what, *std::min_element(ms.begin(), ms.end()),
              Median(ms), *std::max_element(ms.begin(), ms.end()));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  const std::string program = argc > 2 ? argv[2] : ORVANTO_BINARY_PATH;
  HostBuilder host;
  const std::string drive = host.MapDrive('C');
  std::vector<HostArea> areas;
  for (int i = 1; i <= 20; ++i) {
    std::string dir = "C:\\AREA" + std::to_string(i) + "\\";
    host.MakeDir(dir);
    areas.push_back({"Area number " + std::to_string(i), dir});
  }
  host.WriteAreas(areas);
  host.WriteNode("", "");

  std::vector<double> orvanto, writer, ratios;
  for (int run = -1; run < runs; ++run) {  // run -1 warms the caches
    double writer_ms, orvanto_ms;
    {
      PtyTerminal term;
      const Clock::time_point start = Clock::now();
      if (!term.Start(ONE_SCREEN_WRITER_PATH) || !term.WaitForText("END OF THE SCREEN", 1, 25)) {
        std::fprintf(stderr, "startup: the writer did not show its screen\n%s", term.Dump().c_str());
        return 1;
      }
      writer_ms = Milliseconds(start);
      term.WaitForExit();
    }
    {
      PtyTerminal term;
      const Clock::time_point start = Clock::now();
      // The first frame holds the whole list; its 14th row is the last shown.
      if (!term.Start(program, {}, host.root(), {"ORVANTO_DRIVE_C=" + drive}) ||
          !term.WaitFor([&] { return term.RowText(19).find("Area number 14") != std::string::npos; })) {
        std::fprintf(stderr, "startup: the area list did not appear\n%s", term.Dump().c_str());
        return 1;
      }
      orvanto_ms = Milliseconds(start);
      term.Send("\x1bx");
      term.WaitForExit();
    }
    if (run < 0) continue;
    writer.push_back(writer_ms);
    orvanto.push_back(orvanto_ms);
    ratios.push_back(orvanto_ms / writer_ms);
  }
  std::printf("%d runs each, in turn; milliseconds from exec to the screen on the terminal\n", runs);
  std::printf("%-34s %8s %8s %8s\n", "", "min", "median", "max");
  Report("static writer, one screen of text", writer);
  Report("ORVANTO, the area list", orvanto);
  Report("ratio, run by run", ratios);
  return 0;
}
