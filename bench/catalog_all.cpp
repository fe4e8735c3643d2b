// The unattended catalogue over a board of 1,000 areas of 100 files each,
// ten of them unlisted archives that bring a FILE_ID.DIZ along: the dry run
// (everything but the writes, repeated) and the real run (once).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/host_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

double RunSeconds(const std::string& command) {
  Clock::time_point start = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  constexpr int kAreas = 1000, kFiles = 100, kArchives = 10;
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
      host.WriteFile(dir + name, "x");
      entries.push_back(EntryLine(name, 1, "01-01-96", "A file"));
    }
    host.WriteListing(dir + "SFFILES.BBS", {"Banner"}, entries);
  }
  for (int n = 0; n < kArchives; ++n) {
    std::string dir = host.HostPath("C:\\A" + std::to_string(1 + n * (kAreas / kArchives)) + "\\");
    WriteArchive(dir + "/NEW" + std::to_string(n) + ".ZIP", "zip",
                 {{"FILE_ID.DIZ", "New upload " + std::to_string(n) + "\r\nSecond line\r\n"},
                  {"PROGRAM.EXE", std::string(50000, 'p')}});
  }
  host.WriteAreas(areas);
  const std::string run = "cd " + host.root() + " && " + ORVANTO_BINARY_PATH + " --catalog all";
  RunSeconds(run + " --dry-run >/dev/null");  // warm the caches
  std::vector<double> dry;
  for (int i = 0; i < 7; ++i) dry.push_back(RunSeconds(run + " --dry-run >/dev/null"));
  double real = RunSeconds(run + " >/dev/null");
  std::printf("--catalog all over %d areas x %d files, %d unlisted archives: dry run %.1f ms "
              "(median of 7), real run %.1f ms\n",
              kAreas, kFiles, kArchives, Median(dry) * 1000, real * 1000);
  return 0;
}
