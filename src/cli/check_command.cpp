// --check: what the screens would find wrong with the areas, reported one
// finding a line ("AREA<TAB>KIND<TAB>NAME<TAB>DETAIL") in area order,
// with nothing written.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "listing/area_scan.h"
#include "cli/command.h"
#include "cli/content_check.h"
#include "cli/options.h"
#include "listing/entry_file.h"
#include "listing/listing.h"
#include "listing/size_refresh.h"
#include "platform/cp437.h"
#include "platform/dos/dir_index.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/dos_path.h"
#include "platform/seam/file_ops.h"
#include "platform/durable/temp_files.h"
#include "platform/visible_text.h"
#include "records/area_reach.h"
#include "records/area_table.h"

namespace {

// Shows "area N of M" on standard error while the work goes on, only when
// standard error is a terminal.
class Progress {
 public:
  explicit Progress(int total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {}
  ~Progress() {
    if (shown_ && drawn_) std::fputs("\r\x1b[K", stderr);
  }
  void At(int done) {
    if (!shown_) return;
    std::fprintf(stderr, "\rorvanto: area %d of %d", done, total_);
    std::fflush(stderr);
    drawn_ = true;
  }

 private:
  int total_;
  bool shown_, drawn_ = false;
};

// A directory as areas may share it: by its device and inode.
using DirectoryId = std::pair<dev_t, ino_t>;

// The findings as they are made, each printed at once, or, when the
// content is compared too (whose findings come only once every area is
// read), kept and printed in area order at the end.
class Findings {
 public:
  explicit Findings(bool keep) : keep_(keep) {}
  void Report(int area, const char* kind, std::string_view name, const std::string& detail) {
    std::string line = std::to_string(area) + "\t" + kind + "\t" + VisibleText(name) + "\t" +
                       detail + "\n";
    kept_.push_back({area, std::move(line)});
    if (!keep_) Print();
  }
  // Prints what is kept, in area order.
  void Print() {
    std::stable_sort(kept_.begin(), kept_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [area, line] : kept_) {
      std::fputs(line.c_str(), stdout);
      ++found_;
      if (area != last_area_) ++areas_;
      last_area_ = area;
    }
    kept_.clear();
  }
  int found() const { return found_; }
  int areas() const { return areas_; }

 private:
  bool keep_;
  std::vector<std::pair<int, std::string>> kept_;
  int found_ = 0, areas_ = 0, last_area_ = 0;
};

int CheckAreas(const Options& options, const AreaChoice& choice) {
  Findings findings(options.content);
  auto report = [&](int area, const char* kind, std::string_view name,
                    const std::string& detail) { findings.Report(area, kind, name, detail); };
  // The files whose content is compared, each directory's once.
  std::vector<ContentCandidate> contents;
  std::set<DirectoryId> content_dirs;
  // Upper-case name -> the first area that lists it.
  std::map<std::string, int> listed_in;
  std::set<DirectoryId> looked_at;  // the directories looked at for stale files
  Progress progress(static_cast<int>(choice.areas.size()));
  int done = 0;
  for (int index : choice.areas) {
    progress.At(++done);
    const FileArea& area = AreaTable[static_cast<std::size_t>(index)];
    const int number = index + 1;
    // A directory out of reach hides everything else of the area; said,
    // it is never taken for a clean one.
    const DirectoryReach reach = ReachArea(index);
    if (!reach.reached()) {
      report(number,
             reach.kind == DirectoryReach::Kind::kUnmappedDrive ? "unmapped-drive" : "no-directory",
             area.path.view(), VisibleText(ReachProblem(reach), TextOrigin::kHost, LocaleIsUtf8()));
      continue;
    }
    // As many of the lines a save would drop as a listing holds entries
    // are reported one by one, the rest in one finding.
    AreaListing lines = ReadAreaListing(index, ListingTable::kCapacity);
    if (lines.not_regular)
      report(number, "not-a-file", ListingFileName(index).view(),
             "the listing is not a regular file");
    if (!lines.present) continue;
    // The directory as it was found reachable, not mapped again.
    MappedPath dir;
    dir.host = reach.host;
    const std::string host_dir =
        dir.host.empty() || dir.host.back() == '/' ? dir.host : dir.host + "/";
    // A directory reached but not read through is said once, with the
    // first failure: what it holds is not known, so it is never clean.
    int unreadable = 0;
    struct stat dir_st;
    const bool identified = file_ops::Stat(dir.host.empty() ? "." : dir.host.c_str(), &dir_st) == 0;
    if (!identified) unreadable = errno;
    const DirectoryId id = identified ? DirectoryId(dir_st.st_dev, dir_st.st_ino) : DirectoryId();
    // Reported, not removed: a check writes nothing. A directory another
    // ORVANTO is working in holds none that can be told stale.
    std::vector<StaleTemp> stale;
    if (identified && looked_at.insert(id).second) {
      int sweep_error = 0;
      SweepStaleTempsIfFree(dir.host, &stale, &sweep_error);
      if (unreadable == 0) unreadable = sweep_error;
    }
    auto report_stale = [&] {
      for (const StaleTemp& temp : stale)
        if (temp.error != 0)
          report(number, "unreadable", temp.name,
                 UnreadableDetail(host_dir + temp.name, temp.error));
        else
          report(number, "stale-temporary", temp.name,
                 std::to_string(temp.size) + " bytes, left by an interrupted ORVANTO");
    };
    auto report_unreadable = [&] {
      if (unreadable != 0)
        report(number, "unreadable", area.path.view(), UnreadableDetail(dir.host, unreadable));
    };
    if (lines.refused != ListingRefusal::kNone) {
      // Its entries were not kept: nothing else of the listing can be told.
      if (lines.refused == ListingRefusal::kTooManyEntries)
        report(number, "too-many", ListingFileName(index).view(),
               "more than " + std::to_string(ListingTable::kCapacity) + " entries");
      else
        report(number, "too-large", ListingFileName(index).view(),
               std::string("larger than ") + kMostListingSize);
      report_unreadable();
      report_stale();
      continue;
    }
    DirectoryScan scan;
    std::optional<DirIndex> files;  // F1's lookups, for what it would mark OFFLINE
    if (area.cd_rom == 0) {
      scan = ScanDirectory(dir.host);
      if (scan.readable)
        files.emplace(area.path, dir);
      else if (unreadable == 0)
        unreadable = scan.error;
    }
    report_unreadable();
    for (const Text& entry : lines.entries) {
      Text name = EntryName(entry);
      if (files && !OnlineSize(*files, name)) {
        std::string path = VisibleText((area.path + name).view());
        report(number, "missing", name.view(),
               AreaFile(scan, name) != nullptr ? "read-only: " + path : path);
      }
      auto [it, first] = listed_in.emplace(UpperDosName(name.view()), number);
      if (!first && it->second != number)
        report(number, "duplicate", name.view(), "also in area " + std::to_string(it->second));
    }
    for (const auto& [line_number, text] : lines.dropped)
      report(number, "bad-line", "", "line " + std::to_string(line_number) + ": " + VisibleText(text.view()));
    if (lines.more_dropped > 0)
      report(number, "bad-line", "",
             std::to_string(lines.more_dropped) + " more lines a save would drop, the first line " +
                 std::to_string(lines.first_more_dropped));
    if (options.content && scan.readable && identified && content_dirs.insert(id).second) {
      for (const DosDirEntry& file : scan.files)
        contents.push_back({number, file.name, file.size, host_dir + file.host_name, file.status});
    }
    if (scan.readable) {
      std::unordered_set<std::string> listed;
      for (const Text& entry : lines.entries) listed.insert(EntryName(entry).str());
      for (const DosDirEntry& file : scan.files) {
        if (!listed.count(file.name))
          report(number, "unlisted", file.name, std::to_string(file.size) + " bytes");
      }
      for (const std::string& name : scan.hidden)
        report(number, "not-dos-name", name, "invisible to DOS: not an 8.3 name");
    }
    report_stale();
  }
  if (options.content) {
    std::vector<UnreadableFile> unread;
    for (const SameContent& copy : FindSameContent(contents, !options.no_cache, &unread))
      report(copy.area, "same-content", copy.name,
             "same as " + VisibleText(copy.first_name) + " in area " + std::to_string(copy.first_area));
    for (const UnreadableFile& file : unread)
      report(file.area, "unreadable", file.name, UnreadableDetail(file.host_path, file.error));
  }
  findings.Print();
  const int found = findings.found(), areas_found = findings.areas();
  if (choice.verbose)
    std::printf("%s: %d finding%s in %d area%s\n", kCheckCommand.name, found, found == 1 ? "" : "s",
                areas_found, areas_found == 1 ? "" : "s");
  std::fflush(stdout);
  return found == 0 ? 0 : 1;
}

}  // namespace

const CommandEntry kCheckCommand = {
    "--check", "[AREA...]",
    "report directories that cannot be reached, missing\n"
    "files, unlisted files, names DOS cannot see,\n"
    "damaged entry lines and names listed in more than\n"
    "one area (with --content also files of the same\n"
    "content); exit 1 when any is found",
    kTakesAreas | kTakesVerbose | kTakesContent | kTakesNoCache | kReadsOnly, CheckAreas};
