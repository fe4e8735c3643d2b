// The unattended commands over a board of 1,000 areas of 100 listed files
// each, ten of the areas also holding an unlisted archive that brings a
// FILE_ID.DIZ along: the check beside `ls -lR` of the same directories
// (which reads every directory and looks at every file once, as the check
// must), and the catalogue's dry run (everything but the writes) and real
// run (once).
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
  if (std::system(command.c_str()) == -1) std::fprintf(stderr, "failed: %s\n", command.c_str());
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
  const std::string in_root = "cd " + host.root() + " && " + ORVANTO_BINARY_PATH;

  const std::string check = in_root + " --check all >/dev/null";
  const std::string ls = "ls -lR " + host.root() + "/drive_c >/dev/null";
  std::vector<double> ours, theirs;
  RunSeconds(check);  // warm the caches for both
  RunSeconds(ls);
  for (int run = 0; run < 7; ++run) {
    ours.push_back(RunSeconds(check));
    theirs.push_back(RunSeconds(ls));
  }
  double a = Median(ours), b = Median(theirs);
  std::printf("--check all over %d areas x %d files: %.1f ms, ls -lR %.1f ms, ratio %.2f "
              "(median of 7)\n",
              kAreas, kFiles, a * 1000, b * 1000, a / b);

  const std::string catalog = in_root + " --catalog all";
  std::vector<double> dry;
  for (int i = 0; i < 7; ++i) dry.push_back(RunSeconds(catalog + " --dry-run >/dev/null"));
  double real = RunSeconds(catalog + " >/dev/null");
  std::printf("--catalog all, %d unlisted archives: dry run %.1f ms (median of 7), real run "
              "%.1f ms\n",
              kArchives, Median(dry) * 1000, real * 1000);
  return 0;
}
