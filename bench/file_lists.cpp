// The file lists and the content check at the speed of the tools an
// operator would compare them with: on L (1,000 areas of 100 entries) and
// H (100 areas of 10,000), --list all and --list --format json beside `cat`
// of the same listings, --find '*.ZIP' beside `cat` too, and --find-text
// beside `grep -i` of the word in the listings (both written to a file:
// grep stops at its first line when its output is /dev/null); then
// --check --content all over 2,000 files of more than 1 GB beside
// `xxhsum -H2` of the same files (its first run, no cache), and its second
// run, from the cache, beside --check all. Each figure is the median of
// the pairs' ratios, the two commands run in turn, with their range.
// "sort" is --sort all on L, its entries in reverse order, beside `cp` of
// its listings followed by `sync` (the sort forces its listings to disk).
//
//   build/bench/file_lists [RUNS] [L|H|content|sort ...]   (7 runs, every board)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "support/host_builder.h"

namespace {

using bench::Paired;
using bench::Report;

void ListBoard(const char* name, int areas, int entries, int runs) {
  HostBuilder host;
  const std::string listings = bench::Joined(bench::BuildBoard(host, areas, entries, false));
  bench::KeepBoard(host.root(), name);
  const std::string in_root = "cd " + host.root() + " && " + bench::Binary();
  const std::string cat = "cat" + listings + " >/dev/null";
  const std::string hits = host.root() + "/hits";
  const std::string grep = std::string("grep -i ") + bench::kRareWord + listings + " >" + hits;
  std::printf("Board %s: %d areas x %d entries, %d pairs:\n", name, areas, entries, runs);
  Report("--list all", Paired(in_root + " --list all >/dev/null", cat, runs), "cat of the listings",
         1.5);
  Report("--list all --format json",
         Paired(in_root + " --list all --format json >/dev/null", cat, runs),
         "cat of the listings", 1.5);
  Report("--find '*.ZIP'", Paired(in_root + " --find '*.ZIP' all >/dev/null", cat, runs),
         "cat of the listings", 1.5);
  Report(std::string("--find-text ") + bench::kRareWord,
         Paired(in_root + " --find-text " + bench::kRareWord + " all >" + hits, grep, runs),
         std::string("grep -i ") + bench::kRareWord, 1.0);
}

void SortBoard(int runs) {
  constexpr int kAreas = 1000, kEntries = 100;
  HostBuilder host;
  host.MapDrive('C');
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  std::vector<HostArea> records;
  for (int a = 1; a <= kAreas; ++a) {
    const std::string dir = "C:\\A" + std::to_string(a) + "\\";
    host.MakeDir(dir);
    records.push_back({"Area " + std::to_string(a), dir});
    std::vector<std::string> lines;
    for (int f = kEntries - 1; f >= 0; --f) {
      char name[24];
      std::snprintf(name, sizeof name, "F%04d%03d.ZIP", a, f);
      lines.push_back(bench::BoardEntry(name, f, 1000 + 37 * static_cast<uint64_t>(f)));
    }
    host.WriteListing(dir + "SFFILES.BBS", {"Area " + std::to_string(a), "----"}, lines);
  }
  host.WriteAreas(records);
  bench::KeepBoard(host.root(), "sort");
  const std::string root = host.root();
  // Each run sorts the board as it was first written: the listings put
  // back, and on disk, before it starts.
  bench::RunSeconds("cp -a " + root + "/drive_c " + root + "/unsorted && mkdir " + root + "/copy");
  const std::string put_back = "rm -rf " + root + "/copy " + root + "/drive_c/A*/SFFILES.BAK && cp -a " +
                               root + "/unsorted/. " + root + "/drive_c/ && mkdir " + root +
                               "/copy && sync";
  const std::string sort = "cd " + root + " && " + bench::Binary() +
                           " --sort all >/dev/null";
  // The areas' folders hold their listings and nothing else.
  const std::string copy = "cp -r " + root + "/drive_c " + root + "/copy/c";
  std::printf("Board of %d areas x %d entries in reverse order, %d pairs:\n", kAreas, kEntries,
              runs);
  Report("--sort all", Paired(sort, copy + " && sync", runs, put_back),
         "cp of the listings, sync", 1.5);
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
  bench::KeepBoard(host.root(), "content");
  const std::string root = host.root();
  const std::string files = root + "/drive_c/C*/D*.ZIP";
  const std::string in_root =
      "cd " + root + " && XDG_CACHE_HOME=" + root + "/cache " + bench::Binary();
  bench::RunSeconds("cat " + files + " >/dev/null");  // every file in the page cache
  const std::string xxhsum = "xxhsum -H2 " + files + " >/dev/null";
  const std::string first = in_root + " --check --content all >/dev/null";
  std::printf("Board of %d areas x %d files, %.2f GB, %d pairs:\n", kAreas, kFiles,
              static_cast<double>(total) / 1e9, runs);
  Report("--check --content all, first run",
         Paired(first, xxhsum, runs, "rm -rf " + root + "/cache"), "xxhsum -H2", 1.2);
  bench::RunSeconds(first);
  Report("--check --content all, cached", Paired(first, in_root + " --check all >/dev/null", runs),
         "--check all", 1.1);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  std::set<std::string> boards;
  for (int i = 1; i < argc; ++i) {
    if (std::atoi(argv[i]) > 0)
      runs = std::atoi(argv[i]);
    else
      boards.insert(argv[i]);
  }
  auto chosen = [&](const char* name) { return boards.empty() || boards.count(name) > 0; };
  if (chosen("L")) ListBoard("L", 1000, 100, runs);
  if (chosen("H")) ListBoard("H", 100, 10000, runs);
  if (chosen("sort")) SortBoard(runs);
  if (chosen("content")) ContentBoard(runs);
  return 0;
}
