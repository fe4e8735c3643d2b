// Listing speed: load, sort by each key and save a 10,000-entry listing,
// and batch-sort 1,000 areas of 100 entries (the median of several rounds),
// each beside the time `cp` takes to copy the same bytes. Each sort is also timed the way it was
// first written, working out both keys at every comparison, on a copy of
// the same entries.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "areas/sort_all_areas.h"
#include "files/listing_load.h"
#include "listing/listing.h"
#include "listing/listing_save.h"
#include "listing/sort/listing_sort.h"
#include "records/area_table.h"
#include "records/node_record.h"
#include "support/host_builder.h"
#include "support/reference_sort.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Writes out what earlier steps left dirty, so no step pays for another.
template <typename F>
double Time(F&& f) {
  sync();
  Clock::time_point start = Clock::now();
  f();
  return Seconds(start);
}

double TimeCommand(const std::string& command) {
  return Time([&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  });
}

std::string RandomListing(std::mt19937& random, int entries) {
  std::string bytes = "Welcome to the file area\r\n  -- uploads by our callers --\r\n";
  for (int i = 0; i < entries; ++i) {
    char name[16], date[16];
    std::snprintf(name, sizeof name, "F%07u.ZIP", static_cast<unsigned>(random() % 10000000));
    std::snprintf(date, sizeof date, "%02u-%02u-%02u", 1 + static_cast<unsigned>(random() % 12),
                  1 + static_cast<unsigned>(random() % 28), static_cast<unsigned>(random() % 100));
    bytes += EntryLine(name, random() % 5000000, date, "A file uploaded by a caller, described") +
             "\r\n";
  }
  return bytes;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Report(const char* what, double seconds, double cp_seconds) {
  std::printf("%-44s %9.2f ms   cp %7.2f ms   ratio %5.2f\n", what, seconds * 1e3,
              cp_seconds * 1e3, cp_seconds > 0 ? seconds / cp_seconds : 0.0);
}

}  // namespace

int main() {
  std::mt19937 random(1996);
  HostBuilder host;
  host.MapDrive('C');
  host.WriteNode("", "");
  host.Enter();

  // One area of 10,000 entries.
  std::string big = RandomListing(random, 10000);
  host.WriteFile("C:\\BIG\\SFFILES.BBS", big);
  host.WriteAreas({{"Big", "C:\\BIG\\"}});
  std::string big_host = host.HostPath("C:\\BIG\\SFFILES.BBS");
  double cp_big = TimeCommand("cp " + big_host + " " + host.root() + "/big.copy");
  std::printf("10,000-entry listing, %zu bytes\n", big.size());

  LoadAreaTable();
  double load = Time([] { LoadListing(0); });
  Report("load", load, cp_big);
  int count = Listing.count();
  struct Sort {
    const char* what;
    const char* what_before;
    void (*sort)(ListingTable&, int);
    void (*before)(ListingTable&, int);
  } sorts[] = {
      {"sort by name", "sort by name, keys at every comparison", SortByNameQuietly,
       ReferenceSortByName},
      {"sort by date", "sort by date, keys at every comparison", SortByDate, ReferenceSortByDate},
      {"sort by size", "sort by size, keys at every comparison", SortBySize, ReferenceSortBySize},
  };
  for (const Sort& s : sorts) {
    ListingTable copy = Listing;
    Report(s.what_before, Time([&] { s.before(copy, count); }), cp_big);
    Report(s.what, Time([&] { s.sort(Listing, count); }), cp_big);
  }
  Report("save", Time([] { SaveListing("C:\\BIG\\", 1, false); }), cp_big);
  FreeListing(Listing.count());

  // 1,000 areas of 100 entries, the three kinds in turn, in rounds: each
  // round on areas never sorted before, `cp -r` of them first. This file
  // system's times for the same work vary by a third from run to run, so
  // the figure is the median of the rounds.
  constexpr int kRounds = 7;
  std::vector<double> batch_times, cp_times, durable_cp_times, ratios;
  std::size_t total = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string top = "C:\\AREAS" + std::to_string(round);
    std::vector<HostArea> areas;
    std::vector<uint8_t> kinds;
    total = 0;
    for (int i = 0; i < 1000; ++i) {
      std::string dir = top + "\\A" + std::to_string(i) + "\\";
      std::string listing = RandomListing(random, 100);
      total += listing.size();
      host.WriteFile(dir + "SFFILES.BBS", listing);
      areas.push_back({"Area " + std::to_string(i), dir});
      kinds.push_back(static_cast<uint8_t>(i % 3));
    }
    host.WriteAreas(areas);
    host.WriteConfs(kinds);
    const std::string copy = "cp -r " + host.HostPath(top) + " " + host.root() + "/copy";
    cp_times.push_back(TimeCommand(copy + std::to_string(round)));
    // The batch forces what it wrote to disk before it renames; a copy
    // that does the same, for comparison.
    durable_cp_times.push_back(TimeCommand(copy + "-synced" + std::to_string(round) + " && sync"));
    LoadAreaTable();
    batch_times.push_back(Time([] { SortAllAreas(); }));
    ratios.push_back(batch_times.back() / cp_times.back());
  }
  std::printf("1,000 areas of 100 entries, %zu bytes, %d rounds\n", total, kRounds);
  std::printf("  each round's ratio:");
  for (double r : ratios) std::printf(" %.2f", r);
  std::printf("\n");
  Report("batch sort of all areas (median)", Median(batch_times), Median(cp_times));
  Report("  the same beside cp and sync", Median(batch_times), Median(durable_cp_times));
  return 0;
}
