// --import of a FILES.BBS of 20,000 records into an area of 20,000 unlisted
// files, against `cat` of the listing it leaves and `ls -l` of the
// directory (which reads the directory and looks at every file once, as
// the import must, and reads the listing it writes). The listing is put
// back between runs; the median of seven runs of each. The import must
// stay within twice the yardstick.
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
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  constexpr int kFiles = 20000, kRuns = 7;
  constexpr double kMostRatio = 2.0;
  HostBuilder host;
  host.MapDrive('C');
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  host.MakeDir("C:\\FILES\\");
  host.WriteAreas({{"Collection", "C:\\FILES\\"}});
  const std::string listing_before = "Files from the collection\r\n";
  host.WriteFile("C:\\FILES\\SFFILES.BBS", listing_before);
  std::string files_bbs = "Files of the collection\r\n=======================\r\n";
  for (int f = 0; f < kFiles; ++f) {
    char name[16];
    std::snprintf(name, sizeof name, "C%07d.ZIP", f);
    host.MakeSizedFile(std::string("C:\\FILES\\") + name, 1000 + f);
    files_bbs += std::string(name) + "  [0] The collection's file number " + std::to_string(f) +
                 "\r\n              | with a second line of its description\r\n";
  }
  host.WriteFile("FILES.BBS", files_bbs);
  const std::string dir = host.HostPath("C:\\FILES\\");
  const std::string listing = dir + "/SFFILES.BBS";

  const std::string import = "cd " + host.root() + " && " + ORVANTO_BINARY_PATH +
                             " --import FILES.BBS 1 >/dev/null";
  const std::string yardstick = "cat " + listing + " >/dev/null && ls -l " + dir + " >/dev/null";
  auto put_back = [&] {
    host.WriteFile("C:\\FILES\\SFFILES.BBS", listing_before);
    host.Remove("C:\\FILES\\SFFILES.BAK");
  };
  // Warm the caches for both, and check the import does what it is
  // measured doing.
  put_back();
  RunSeconds(import);
  const std::string done = host.ReadFile("C:\\FILES\\SFFILES.BBS");
  const std::size_t lines = static_cast<std::size_t>(std::count(done.begin(), done.end(), '\n'));
  if (lines != kFiles + 1) {
    std::fprintf(stderr, "the import left %zu lines, not %d\n", lines, kFiles + 1);
    return 1;
  }
  RunSeconds(yardstick);
  std::vector<double> ours, theirs;
  for (int run = 0; run < kRuns; ++run) {
    put_back();
    ours.push_back(RunSeconds(import));
    theirs.push_back(RunSeconds(yardstick));
  }
  const double a = Median(ours), b = Median(theirs);
  const double ratio = a / b;
  std::printf("--import of %d records into an area of %d files: %.1f ms, cat of the listing "
              "and ls -l %.1f ms, ratio %.2f (median of %d)%s\n",
              kFiles, kFiles, a * 1000, b * 1000, ratio, kRuns,
              ratio > kMostRatio ? " OVER" : "");
  return 0;
}
