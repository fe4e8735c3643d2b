// The unattended check over a board of 1,000 areas of 100 files each, beside
// `ls -lR` of the same directories (which reads every directory and looks at
// every file once, as the check must).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/host_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

double RunSeconds(const std::string& command) {
  Clock::time_point start = Clock::now();
  if (std::system(command.c_str()) == -1) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  constexpr int kAreas = 1000, kFiles = 100;
  HostBuilder host;
  host.MapDrive('C');
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  std::vector<HostArea> areas;
  for (int a = 1; a <= kAreas; ++a) {
    std::string dir = "C:\\A" + std::to_string(a) + "\\";
    host.MakeDir(dir);
    areas.push_back({"Area " + std::to_string(a), dir});
    std::vector<std::string> entries;
    for (int f = 0; f < kFiles; ++f) {
      char name[16];
      std::snprintf(name, sizeof name, "F%04d%03d.ZIP", a, f);
      // Every tenth file is missing, every tenth listed one is on disk but
      // not listed: the check has findings to print.
      if (f % 10 != 9) host.WriteFile(dir + name, "x");
      if (f % 10 != 5) entries.push_back(EntryLine(name, 1, "01-01-96", "A file"));
    }
    host.WriteListing(dir + "SFFILES.BBS", {"Banner"}, entries);
  }
  host.WriteAreas(areas);
  const std::string root = host.root();
  const std::string check = "cd " + root + " && " + ORVANTO_BINARY_PATH + " --check >/dev/null";
  const std::string ls = "ls -lR " + root + "/drive_c >/dev/null";
  std::vector<double> ours, theirs;
  RunSeconds(check);  // warm the caches for both
  RunSeconds(ls);
  for (int run = 0; run < 7; ++run) {
    ours.push_back(RunSeconds(check));
    theirs.push_back(RunSeconds(ls));
  }
  double a = Median(ours), b = Median(theirs);
  std::printf("--check over %d areas x %d files: %.1f ms, ls -lR %.1f ms, ratio %.2f (median of 7)\n",
              kAreas, kFiles, a * 1000, b * 1000, a / b);
  return 0;
}
