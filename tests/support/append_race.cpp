#include "support/append_race.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <map>

#include "listing/listing.h"
#include "listing/listing_load.h"
#include "listing/listing_save.h"
#include "listing/sort_all_areas.h"
#include "records/area_table.h"
#include "support/host_builder.h"

namespace {

// The writer's line number seq for listing i: a name of its own, and a
// size and date that move it about in every sort.
std::string RaceLine(int i, int seq) {
  char name[16], date[16];
  std::snprintf(name, sizeof name, "R%d%06d.ZIP", i, seq);
  std::snprintf(date, sizeof date, "%02d-%02d-%02d", 1 + seq % 12, 1 + seq % 28, 80 + seq % 20);
  return EntryLine(name, static_cast<uint64_t>((seq * 7919) % 100000), date, "Uploaded meanwhile");
}

void SleepMs(int ms) {
  timespec t{0, ms * 1000000L};
  nanosleep(&t, nullptr);
}

[[noreturn]] void Writer(const std::vector<std::string>& listings, int ready, int stop, int result) {
  int rounds = 0;
  for (;;) {
    for (std::size_t i = 0; i < listings.size(); ++i) {
      std::string line = RaceLine(static_cast<int>(i), rounds) + "\r\n";
      int fd = open(listings[i].c_str(), O_WRONLY | O_APPEND);
      if (fd < 0) _exit(2);
      if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
      close(fd);
    }
    ++rounds;
    if (rounds == 1 && write(ready, "r", 1) != 1) _exit(4);
    pollfd p{stop, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) break;
    SleepMs(1);
  }
  if (write(result, &rounds, sizeof rounds) != sizeof rounds) _exit(5);
  _exit(0);
}

std::vector<std::string> SplitLines(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < file.size()) {
    std::size_t end = file.find("\r\n", at);
    if (end == std::string::npos) end = file.size();
    lines.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace

AppendRaceResult RaceAppends(const std::vector<std::string>& listings,
                             const std::function<void()>& body) {
  int ready[2], stop[2], result[2];
  if (pipe(ready) != 0 || pipe(stop) != 0 || pipe(result) != 0) return {0, -1, "no pipes"};
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) Writer(listings, ready[1], stop[0], result[1]);
  char byte;
  AppendRaceResult race;
  if (read(ready[0], &byte, 1) != 1) {
    waitpid(pid, nullptr, 0);
    return {0, -1, "the writer did not start"};
  }
  body();
  int rounds = 0;
  if (write(stop[1], "s", 1) != 1 || read(result[0], &rounds, sizeof rounds) != sizeof rounds)
    race.first_missing = "the writer did not report";
  int status = 0;
  waitpid(pid, &status, 0);
  for (int fd : {ready[0], ready[1], stop[0], stop[1], result[0], result[1]}) close(fd);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    race.missing = -1;
    race.first_missing = "the writer failed: " + std::to_string(status);
    return race;
  }
  for (std::size_t i = 0; i < listings.size(); ++i) {
    std::map<std::string, int> count;
    std::string file;
    if (FILE* f = std::fopen(listings[i].c_str(), "rb")) {
      char buffer[65536];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) file.append(buffer, n);
      std::fclose(f);
    }
    for (const std::string& line : SplitLines(file)) ++count[line];
    for (int seq = 0; seq < rounds; ++seq) {
      ++race.written;
      std::string line = RaceLine(static_cast<int>(i), seq);
      if (count[line] != 1) {
        if (race.missing++ == 0)
          race.first_missing = listings[i] + ": " + line + " found " + std::to_string(count[line]) + " times";
      }
    }
  }
  return race;
}

AppendRaceResult BatchSortRace(HostBuilder& host, int areas) {
  std::vector<HostArea> table;
  std::vector<uint8_t> kinds;
  for (int a = 0; a < areas; ++a) {
    std::string dir = "C:\\RACE\\A" + std::to_string(a) + "\\";
    table.push_back({"Area " + std::to_string(a), dir});
    kinds.push_back(static_cast<uint8_t>(a % 3));
    std::vector<std::string> entries;
    for (int e = 0; e < 20; ++e) entries.push_back(RaceLine(7, a * 100 + (e * 37) % 20));
    host.WriteListing(dir + "SFFILES.BBS", {"Area banner"}, entries);
  }
  host.WriteAreas(table);
  host.WriteConfs(kinds);
  LoadAreaTable();
  std::vector<std::string> raced;
  for (int a : {0, areas / 2, areas - 1})
    raced.push_back(host.HostPath("C:\\RACE\\A" + std::to_string(a) + "\\SFFILES.BBS"));
  return RaceAppends(raced, [] { SortAllAreas(); });
}

AppendRaceResult SaveRace(HostBuilder& host, int saves) {
  std::vector<HostArea> table;
  std::vector<std::string> raced;
  for (int a = 0; a < 3; ++a) {
    std::string dir = "C:\\SAVE\\A" + std::to_string(a) + "\\";
    table.push_back({"Area " + std::to_string(a), dir});
    std::vector<std::string> entries;
    for (int e = 0; e < 20; ++e) entries.push_back(RaceLine(8, a * 100 + e));
    host.WriteListing(dir + "SFFILES.BBS", {"Area banner"}, entries);
    raced.push_back(host.HostPath(dir + "SFFILES.BBS"));
  }
  host.WriteAreas(table);
  return RaceAppends(raced, [&] {
    for (int s = 0; s < saves; ++s) {
      int area = s % 3;
      LoadAreaTable();
      Text path = AreaTable[static_cast<std::size_t>(area)].path;
      if (LoadListing(area) != LoadResult::kLoaded) return;
      // The operator's change: the first two entries swapped.
      if (Listing.count() >= 2) std::swap(Listing[1], Listing[2]);
      SleepMs(3);
      SaveListing(path, area + 1, false);
      FreeListing(Listing.count());
    }
  });
}
