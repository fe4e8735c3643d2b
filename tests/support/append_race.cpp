/*
 * Lets a forked child append lines to listings while the parent sorts or saves them, then counts
 * whether every appended line is there exactly once. RaceAppends is the core: it starts Writer,
 * runs the given body, stops the child and checks the files. BatchSortRace and SaveRace call the
 * sorting and saving code directly, while RaceBoardCommand runs a full command, by switch or by
 * keys, on a RaceBoard that is restored first. The check works because RaceLine gives the same
 * text for the same numbers in both processes.
 */
#include "support/append_race.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "areas/sort_all_areas.h"
#include "files/listing_load.h"
#include "listing/listing.h"
#include "listing/listing_save.h"
#include "records/area_table.h"
#include "support/host_builder.h"
#include "support/program_harness.h"
#include "support/run_binary.h"
#include "support/screen_harness.h"

namespace {

// The writer's line number seq for listing i: a name of its own, and a
// size and date that move it about in every sort.
std::string RaceName(int i, int seq) {
  // With a one-digit i and seq below 1000000 the name has 8 characters before the dot and so fits
  // the DOS form.
  char name[32];
  std::snprintf(name, sizeof name, "R%d%06d.ZIP", i, seq);
  return name;
}

// 7919 shares no factor with 100000, so sizes repeat only after 100000 lines. For example, seq 13
// gives 102947 and so 2947. The product is an int, which holds up to seq 271181.
uint64_t RaceSize(int seq) { return static_cast<uint64_t>((seq * 7919) % 100000); }

std::string RaceLine(int i, int seq) {
  char date[32];
  // Seq 13 gives 02-14-93. The day stops at 28 so that the date exists in every month.
  std::snprintf(date, sizeof date, "%02d-%02d-%02d", 1 + seq % 12, 1 + seq % 28, 80 + seq % 20);
  return EntryLine(RaceName(i, seq), RaceSize(seq), date, "Uploaded meanwhile");
}

std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// A file of size bytes (sparse) under the name; false when it cannot be made.
bool MakeFile(const std::string& path, uint64_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool made = ftruncate(fd, static_cast<off_t>(size)) == 0;
  // close stands first in the condition, so the descriptor is released even when ftruncate failed.
  return close(fd) == 0 && made;
}

void SleepMs(int ms) {
  // ms must stay below 1000, because nanosleep refuses a nanosecond part of a full second or more.
  timespec t{0, ms * 1000000L};
  nanosleep(&t, nullptr);
}

// The child's whole life: one line for each listing per round, about a millisecond apart, until a
// byte arrives on stop. It leaves only through _exit, so the parent's exit handlers do not run a
// second time here, and each failing step has its own exit code.
[[noreturn]] void Writer(const std::vector<std::string>& listings, bool make_files, int ready,
                         int stop, int result) {
  int rounds = 0;
  for (;;) {
    for (std::size_t i = 0; i < listings.size(); ++i) {
      // The file is made before its line is appended, so a program that reads the line also finds
      // the file.
      if (make_files &&
          !MakeFile(DirectoryOf(listings[i]) + RaceName(static_cast<int>(i), rounds), RaceSize(rounds)))
        _exit(6);
      std::string line = RaceLine(static_cast<int>(i), rounds) + "\r\n";
      // The listing is opened by name for each line, since a save may have put another file under
      // that name. O_APPEND with a single write sets the line at the end as it is at that moment.
      // Without O_CREAT a vanished listing ends the child with 2 instead of starting a new one.
      int fd = open(listings[i].c_str(), O_WRONLY | O_APPEND);
      if (fd < 0) _exit(2);
      if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
      close(fd);
    }
    ++rounds;
    // The parent is let go only after a full round, so every listing has at least one appended
    // line when the body starts.
    if (rounds == 1 && write(ready, "r", 1) != 1) _exit(4);
    // A timeout of 0 only looks whether the stop byte is there. As this comes after the loop over
    // the listings, all of them have the same number of lines.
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
    // A last line without CR LF is kept as well; at then passes the end and the loop stops.
    if (end == std::string::npos) end = file.size();
    lines.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace

// Runs body in this process while the child appends. In the result, written counts the expected
// lines and missing those not found exactly once; missing is -1 when the race itself failed, with
// the reason in first_missing.
AppendRaceResult RaceAppends(const std::vector<std::string>& listings,
                             const std::function<void()>& body, bool make_files) {
  int ready[2], stop[2], result[2];
  if (pipe(ready) != 0 || pipe(stop) != 0 || pipe(result) != 0) return {0, -1, "no pipes"};
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) Writer(listings, make_files, ready[1], stop[0], result[1]);
  char byte;
  AppendRaceResult race;
  if (read(ready[0], &byte, 1) != 1) {
    waitpid(pid, nullptr, 0);
    return {0, -1, "the writer did not start"};
  }
  body();
  int rounds = 0;
  // The child answers after its last append, so rounds is final and tells exactly which lines to
  // look for.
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
      // 0 means that a line was lost, 2 that it was written twice; both count as missing. The line
      // must have come through every rewrite unchanged, byte for byte.
      if (count[line] != 1) {
        if (race.missing++ == 0)
          race.first_missing = listings[i] + ": " + line + " found " + std::to_string(count[line]) + " times";
      }
      if (make_files) unlink((DirectoryOf(listings[i]) + RaceName(static_cast<int>(i), seq)).c_str());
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
    // 37 shares no factor with 20, so each number comes once but out of order: 0, 17, 14 and so
    // on. The 7 in the names keeps these entries apart from the writer's, which use 0 to 2.
    for (int e = 0; e < 20; ++e) entries.push_back(RaceLine(7, a * 100 + (e * 37) % 20));
    host.WriteListing(dir + "SFFILES.BBS", {"Area banner"}, entries);
  }
  host.WriteAreas(table);
  host.WriteConfs(kinds);
  // The table is read only after the areas are written, since the sort works from it.
  LoadAreaTable();
  std::vector<std::string> raced;
  // The first, middle and last area are raced, so appends meet the sort at its start, halfway and
  // at its end; with 10 areas these are 0, 5 and 9.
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
      // Leaving early ends only the body; the lines appended so far are still checked.
      if (LoadListing(area) != LoadResult::kLoaded) return;
      // The operator's change: the first two entries swapped.
      if (Listing.count() >= 2) std::swap(Listing[1], Listing[2]);
      // The writer adds a line about every millisecond, so this pause lets lines arrive that the
      // loaded copy does not have. The save must keep them.
      SleepMs(3);
      // The save takes the area's number counted from 1, the load above its index from 0.
      SaveListing(path, area + 1, false);
      FreeListing(Listing.count());
    }
  });
}

namespace {

constexpr int kBoardAreas = 3;
constexpr const char* kAreaListTitle = "- Select An Area To Work On -";

std::string BoardDir(int area) { return "C:\\A" + std::to_string(area) + "\\"; }

// The date of entry k, in an order of its own as the names and sizes have
// theirs, so that no sort finds a board's listing sorted already.
std::string BoardDate(int k) {
  char date[32];
  // k = 13 gives 02-02-93: month 1 + 1, day 1 + 13 / 12, year 80 + 13.
  std::snprintf(date, sizeof date, "%02d-%02d-%02d", 1 + k % 12, 1 + (k / 12) % 28, 80 + k % 19);
  return date;
}

}  // namespace

// Works out the listing text and the wanted files of each area in memory and leaves it to Restore
// to put them on disk. Both vectors must therefore be filled before that call.
RaceBoard::RaceBoard(HostBuilder& host, int entries) : host_(host), entries_(entries) {
  host_.MapDrive('C');
  host_.WriteNode("C:\\SF\\", "C:\\CD\\");
  host_.WriteSystem("C:\\SF\\", HostSystem());
  std::vector<HostArea> areas;
  for (int area = 1; area <= kBoardAreas; ++area) {
    areas.push_back({"Area " + std::to_string(area), BoardDir(area)});
    host_.MakeDir(BoardDir(area));
    std::map<std::string, uint64_t> files;
    std::string listing = "Area " + std::to_string(area) + " banner\r\n";
    for (int position = 0; position < entries; ++position) {
      // 7919 is a prime that divides no listing's length: each k comes once.
      int k = static_cast<int>((static_cast<long long>(position) * 7919) % entries);
      char name[32];
      // Ten entries, at positions 150, 187 and on to 483, are listed but get no file on disk. A
      // board of 150 entries or fewer has none of them.
      bool missing = position >= 150 && position < 150 + 10 * 37 && (position - 150) % 37 == 0;
      std::snprintf(name, sizeof name, missing ? "M%d%06d.ZIP" : "F%d%06d.ZIP", area, k);
      uint64_t size = 1000 + static_cast<uint64_t>((k * 104729LL) % 900000);
      // At positions 100, 200 and so on the listing states one byte more than the file has. None
      // of these falls on a position without a file.
      bool misstated = position >= 100 && position % 100 == 0;
      listing += EntryLine(name, misstated ? size + 1 : size, BoardDate(k), "A file of the board") + "\r\n";
      if (!missing) files[name] = size;
    }
    // These three files, of 500 to 502 bytes, lie in area 1 without a line in its listing.
    if (area == 1)
      for (int u = 0; u < 3; ++u) files["U" + std::to_string(u) + ".ZIP"] = 500 + static_cast<uint64_t>(u);
    listings_.push_back(listing);
    files_.push_back(files);
  }
  host_.WriteAreas(areas);
  host_.WriteConfs({0, 1, 2});
  host_.Enter();
  Restore();
}

std::string RaceBoard::ListingPath(int area) const {
  return host_.HostPath(BoardDir(area) + "SFFILES.BBS");
}

void RaceBoard::Restore() {
  namespace fs = std::filesystem;
  for (int area = 1; area <= kBoardAreas; ++area) {
    const auto& files = files_[static_cast<std::size_t>(area - 1)];
    std::string dir = host_.HostPath(BoardDir(area));
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
      std::string name = entry.path().filename().string();
      // Whatever is not a wanted file goes: backups, files made by the writer and the old listing
      // too, which is written afresh below.
      if (files.count(name) == 0) fs::remove_all(entry.path(), ignored);
    }
    for (const auto& [name, size] : files) {
      struct stat st;
      std::string path = dir + "/" + name;
      // Only files that are absent or of the wrong size are made again, which keeps repeated
      // restores cheap.
      if (stat(path.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_size) != size) MakeFile(path, size);
    }
    host_.WriteFile(BoardDir(area) + "SFFILES.BBS", listings_[static_cast<std::size_t>(area - 1)]);
  }
}

// Restores the board, then races one command: without keys the binary runs as a process of its
// own, with keys the program runs in this process. A command that failed or left area 1 alone
// turns the result into -1, because intact lines would then prove nothing.
AppendRaceResult RaceBoardCommand(RaceBoard& board, const BoardCommand& command,
                                  const std::string& binary) {
  board.Restore();
  std::vector<std::string> raced;
  for (int area : command.raced) raced.push_back(board.ListingPath(area));
  std::string failure;
  AppendRaceResult race = RaceAppends(
      raced,
      [&] {
        if (!command.keys) {
          char here[4096];
          std::string cwd = getcwd(here, sizeof here) ? here : ".";
          BinaryOutcome run = RunBinary(binary, cwd, command.args);
          // Both 0 and 1 pass, since a batch run that skipped an area ends with 1.
          if (run.status < 0 || run.status > 1)
            failure = "exit status " + std::to_string(run.status) + ": " + run.err;
          return;
        }
        HeadlessBackend keys;
        command.keys(keys);
        bool back_at_the_list = false;
        // Queued behind the command's own keys, this check sees the screen they lead to, so each
        // key script must end at the area list.
        keys.AddCheck([&] {
          back_at_the_list = ScreenText(4).find(kAreaListTitle) != std::string::npos;
        });
        StartHeadlessScreens(keys);
        ResetProgramState();
        std::string report;
        int code = RunProgramHeadless("", report);
        // The screen is copied before the headless screens are stopped, for use in the failure
        // text.
        std::string screen = ScreenDump();
        StopHeadlessScreens();
        if (code != kProgramScriptEnded || !back_at_the_list)
          failure = "the keys went astray (exit " + std::to_string(code) + " " + report + "):\n" + screen;
      },
      command.writer_makes_files);
  // Restore() left no backup: one now shows that the command rewrote.
  struct stat st;
  std::string backup = board.ListingPath(1);
  backup.replace(backup.size() - 3, 3, "BAK");
  if (failure.empty() && stat(backup.c_str(), &st) != 0) failure = "area 1's listing was not rewritten";
  // A failure of the writer is already recorded as -1 and keeps its own message.
  if (!failure.empty() && race.missing >= 0) {
    race.missing = -1;
    race.first_missing = failure;
  }
  return race;
}

// The pause runs as a check inside the key script, so the program stands still between two keys
// while the writer goes on appending. The limit of SleepMs holds here too: less than 1000.
void AddOperatorPause(HeadlessBackend& keys, int milliseconds) {
  keys.AddCheck([milliseconds] { SleepMs(milliseconds); });
}
