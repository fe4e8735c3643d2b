// Cataloguing speed: F8 in an area of 10,000 files of which 10 are not
// listed, timed from the key to the first question on the screen, and to
// the end of the run when every question is answered N. Beside it, what a
// scan of the whole listing per file would cost instead of the name set.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "files/catalog_files.h"
#include "files/listing_load.h"
#include "listing/listing.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_backend.h"
#include "records/area_table.h"
#include "records/current_area.h"
#include "support/host_builder.h"
#include "text/format.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Figures {
  double first_question_ms, whole_run_ms;
};

// One F8: the check runs when the first question waits for its key.
Figures TimeOneRun(HeadlessBackend& keys, int unlisted) {
  Clock::time_point asked{};
  keys.AddCheck([&] { asked = Clock::now(); });
  for (int i = 0; i < unlisted; ++i) keys.AddChar('n');
  const Clock::time_point start = Clock::now();
  CatalogNewFiles(1);
  const Clock::time_point end = Clock::now();
  return {Ms(start, asked), Ms(start, end)};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  constexpr int kFiles = 10000, kUnlisted = 10, kRuns = 21;
  HostBuilder host;
  host.MapDrive('C');
  host.WriteNode("", "");
  host.WriteAreas({{"Big", "C:\\BIG\\"}});
  std::string listing = "Banner\r\n";
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%07d.ZIP", i);
    names.push_back(name);
    host.MakeSizedFile(std::string("C:\\BIG\\") + name, 1000 + i);
    // Every thousandth file is left out of the listing.
    if (i % (kFiles / kUnlisted) != 0)
      listing += EntryLine(name, 1000 + i, "01-01-96", "A file uploaded by a caller") + "\r\n";
  }
  host.WriteFile("C:\\BIG\\SFFILES.BBS", listing);
  host.Enter();

  HeadlessBackend keys;
  SetBackend(&keys);
  ResetConsole();
  LoadAreaTable();
  MakeAreaCurrent(0);
  if (LoadListing(0) != LoadResult::kLoaded) {
    std::fprintf(stderr, "the listing did not load\n");
    return 1;
  }
  std::printf("%d files, %d listed, %d unlisted; %d runs\n", kFiles, Listing.count(), kUnlisted,
              kRuns);

  std::vector<double> first, whole;
  for (int run = 0; run < kRuns; ++run) {
    const Figures f = TimeOneRun(keys, kUnlisted);
    first.push_back(f.first_question_ms);
    whole.push_back(f.whole_run_ms);
  }
  std::printf("F8 to the first question        median %7.2f ms   best %7.2f ms   (goal 50 ms)\n",
              Median(first), *std::min_element(first.begin(), first.end()));
  std::printf("F8 to the end, every answer N   median %7.2f ms   best %7.2f ms\n", Median(whole),
              *std::min_element(whole.begin(), whole.end()));

  // For comparison: the name column of every entry compared per file.
  const Clock::time_point start = Clock::now();
  int found = 0;
  for (const std::string& name : names) {
    for (int i = 1; i <= Listing.count(); ++i)
      if (TrimRight(Listing[i].text.Copy(1, 12)).str() == name) {
        ++found;
        break;
      }
  }
  std::printf("a listing scan per file instead           %9.2f ms   (%d found listed)\n",
              Ms(start, Clock::now()), found);
  SetBackend(nullptr);
  return 0;
}
