// The file lists and the content check on boards of their size: --list all
// and --find '*.ZIP' over 1,000 areas of 100 entries beside `cat` of the
// same listings to /dev/null, and --check --content all over 2,000 files of
// more than 1 GB beside `xxhsum -H2` of the same files (first run, no
// cache), then the second run, with the cache, beside --check all.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The median of runs of each command, the two taken in turn.
std::pair<double, double> Paired(const std::string& ours, const std::string& theirs, int runs,
                                 const std::string& before_ours = "") {
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    if (!before_ours.empty()) RunSeconds(before_ours);
    a.push_back(RunSeconds(ours));
    b.push_back(RunSeconds(theirs));
  }
  return {Median(a), Median(b)};
}

void Report(const char* what, std::pair<double, double> times, const char* yardstick,
            double most) {
  const double ratio = times.first / times.second;
  std::printf("%-34s %8.1f ms   %-22s %8.1f ms   ratio %.2f (at most %.1f)%s\n", what,
              times.first * 1000, yardstick, times.second * 1000, ratio, most,
              ratio > most ? "  OVER" : "");
}

// With ORVANTO_BENCH_KEEP=DIR the boards are copied to DIR/<name> as they
// are built, for strace and perf to run on afterwards.
void KeepBoard(const std::string& root, const char* name) {
  const char* keep = std::getenv("ORVANTO_BENCH_KEEP");
  if (!keep || !*keep) return;
  const std::string to = std::string(keep) + "/" + name;
  RunSeconds("rm -rf '" + to + "' && mkdir -p '" + keep + "' && cp -a '" + root + "' '" + to + "'");
  std::printf("board kept in %s\n", to.c_str());
}

void ListBoard(int runs) {
  constexpr int kAreas = 1000, kEntries = 100;
  HostBuilder host;
  host.MapDrive('C');
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  std::vector<HostArea> areas;
  std::string listings;
  for (int a = 1; a <= kAreas; ++a) {
    const std::string dir = "C:\\A" + std::to_string(a) + "\\";
    host.MakeDir(dir);
    areas.push_back({"Area " + std::to_string(a), dir});
    std::vector<std::string> entries;
    for (int f = 0; f < kEntries; ++f) {
      char name[16];
      std::snprintf(name, sizeof name, "F%04d%03d.%s", a, f, f % 3 ? "ZIP" : "ARJ");
      entries.push_back(EntryLine(name, 1000 + 37 * f, "0" + std::to_string(1 + f % 9) + "-15-96",
                                  f % 4 ? "A program of the month, with its documents and "
                                          "examples"
                                        : "A program\2with a second line\2Uploaded By: Sysop"));
    }
    host.WriteListing(dir + "SFFILES.BBS", {"Area " + std::to_string(a), "----"}, entries);
    listings += " " + host.HostPath(dir + "SFFILES.BBS");
  }
  host.WriteAreas(areas);
  KeepBoard(host.root(), "list");
  const std::string in_root = "cd " + host.root() + " && " + ORVANTO_BINARY_PATH;
  const std::string cat = "cat" + listings + " >/dev/null";
  RunSeconds(cat);
  RunSeconds(in_root + " --list all >/dev/null");
  std::printf("Board of %d areas x %d entries, median of %d runs:\n", kAreas, kEntries, runs);
  Report("--list all", Paired(in_root + " --list all >/dev/null", cat, runs), "cat of the listings",
         1.5);
  Report("--find '*.ZIP'", Paired(in_root + " --find '*.ZIP' >/dev/null", cat, runs),
         "cat of the listings", 1.5);
}

void ContentBoard(int runs) {
  constexpr int kAreas = 20, kFiles = 100;  // 2,000 files, sizes in pairs
  HostBuilder host;
  host.MapDrive('C');
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  std::vector<HostArea> areas;
  std::string buffer;
  uint64_t total = 0;
  for (int a = 1; a <= kAreas; ++a) {
    const std::string dir = "C:\\C" + std::to_string(a) + "\\";
    host.MakeDir(dir);
    areas.push_back({"Content " + std::to_string(a), dir});
    std::vector<std::string> entries;
    for (int f = 0; f < kFiles; ++f) {
      // File n and file n + 1000 have one size; every other pair the same
      // bytes too.
      const int n = (a - 1) * kFiles + f, pair = n % 1000;
      const std::size_t size = 512 * 1024 + static_cast<std::size_t>(pair) * 64;
      const unsigned seed = pair % 2 == 0 ? static_cast<unsigned>(pair) : static_cast<unsigned>(n);
      buffer.resize(size);
      uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
      for (std::size_t i = 0; i + 8 <= size; i += 8) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::memcpy(&buffer[i], &x, 8);
      }
      char name[16];
      std::snprintf(name, sizeof name, "D%04d.ZIP", n);
      host.WriteFile(dir + name, buffer);
      total += size;
      entries.push_back(EntryLine(name, size, "01-01-96", "Data"));
    }
    host.WriteListing(dir + "SFFILES.BBS", {}, entries);
  }
  host.WriteAreas(areas);
  KeepBoard(host.root(), "content");
  const std::string root = host.root();
  const std::string files = root + "/drive_c/C*/D*.ZIP";
  const std::string in_root = "cd " + root + " && XDG_CACHE_HOME=" + root + "/cache " +
                              ORVANTO_BINARY_PATH;
  RunSeconds("cat " + files + " >/dev/null");  // every file in the page cache
  const std::string xxhsum = "xxhsum -H2 " + files + " >/dev/null";
  const std::string first = in_root + " --check --content all >/dev/null";
  std::printf("Board of %d areas x %d files, %.2f GB, median of %d runs:\n", kAreas, kFiles,
              static_cast<double>(total) / 1e9, runs);
  Report("--check --content all, first run", Paired(first, xxhsum, runs, "rm -rf " + root + "/cache"),
         "xxhsum -H2", 1.2);
  RunSeconds(first);
  Report("--check --content all, cached", Paired(first, in_root + " --check all >/dev/null", runs),
         "--check all", 1.2);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
  ListBoard(runs);
  ContentBoard(runs);
  return 0;
}
