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

#include "journal/kept_files.h"
#include "listing/absent_drive.h"
#include "listing/area_scan.h"
#include "cli/command.h"
#include "cli/content_check.h"
#include "cli/findings.h"
#include "cli/options.h"
#include "cli/progress_line.h"
#include "listing/area_batch.h"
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

using DirectoryId = std::pair<dev_t, ino_t>;

// What the check reports of an area the batch could not hand on.
void ReportSkip(FindingWriter& findings, const AreaSkip& skip) {
  if (skip.reason != SkipReason::kUnreachable) return;
  const FileArea& area = AreaTable[static_cast<std::size_t>(skip.area_number - 1)];
  findings.Report(skip.area_number,
                  skip.reach.kind == DirectoryReach::Kind::kUnmappedDrive ? finding::kUnmappedDrive
                                                                          : finding::kNoDirectory,
                  area.path.view(),
                  VisibleText(ReachProblem(skip.reach), TextOrigin::kHost, LocaleIsUtf8()));
}

int CheckAreas(const Options& options, const AreaChoice& choice) {
  FindingWriter findings(options.content);
  auto report = [&](int area, const FindingKind& kind, std::string_view name,
                    const std::string& detail) { findings.Report(area, kind, name, detail); };
  // The files whose content is compared, each directory's once.
  std::vector<ContentCandidate> contents;
  // Upper-case name -> the first area that lists it.
  std::map<std::string, int> listed_in;
  ProgressLine progress;
  // A directory out of reach hides everything else of the area; said, it
  // is never taken for a clean one (a CD-ROM whose disc is out too).
  BatchRules rules;
  rules.disc_out_is_unreachable = true;
  AreaBatch batch(rules, [&](const AreaSkip& skip) { ReportSkip(findings, skip); }, &progress);
  batch.Walk(choice.areas, [&](BatchArea& batch_area) {
    const int index = batch_area.index;
    const FileArea& area = AreaTable[static_cast<std::size_t>(index)];
    const int number = batch_area.number;
    // As many of the lines a save would drop as a listing holds entries
    // are reported one by one, the rest in one finding.
    AreaListing lines = ReadAreaListing(index, ListingTable::kCapacity);
    if (lines.not_regular)
      report(number, finding::kNotAFile, ListingFileName(index).view(),
             "the listing is not a regular file");
    if (!lines.present) return;
    const MappedPath& dir = batch_area.dir;
    const std::string host_dir =
        dir.host.empty() || dir.host.back() == '/' ? dir.host : dir.host + "/";
    // A directory reached but not read through is said once, with the
    // first failure: what it holds is not known, so it is never clean.
    int unreadable = 0;
    const bool first_look = batch.FirstLookAt(batch_area, &unreadable);
    const bool identified = unreadable == 0;
    // Reported, not removed: a check writes nothing. A directory another
    // ORVANTO is working in holds none that can be told stale.
    std::vector<StaleTemp> stale;
    if (first_look) {
      int sweep_error = 0;
      SweepStaleTempsIfFree(dir.host, &stale, &sweep_error);
      if (unreadable == 0) unreadable = sweep_error;
    }
    auto report_stale = [&] {
      for (const StaleTemp& temp : stale)
        if (temp.error != 0)
          report(number, finding::kUnreadable, temp.name,
                 UnreadableDetail(host_dir + temp.name, temp.error));
        else
          report(number, finding::kStaleTemporary, temp.name,
                 std::to_string(temp.size) + " bytes, left by an interrupted ORVANTO");
    };
    auto report_unreadable = [&] {
      if (unreadable != 0)
        report(number, finding::kUnreadable, area.path.view(), UnreadableDetail(dir.host, unreadable));
    };
    if (lines.refused != ListingRefusal::kNone) {
      // Its entries were not kept: nothing else of the listing can be told.
      if (lines.refused == ListingRefusal::kTooManyEntries)
        report(number, finding::kTooMany, ListingFileName(index).view(),
               "more than " + std::to_string(ListingTable::kCapacity) + " entries");
      else
        report(number, finding::kTooLarge, ListingFileName(index).view(),
               std::string("larger than ") + kMostListingSize);
      report_unreadable();
      report_stale();
      return;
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
    // A drive that is not there is said once, not file by file.
    const bool all_missing =
        !IsCdRomArea(index) && scan.readable && LooksUnmounted(lines.entries, scan, dir.host);
    if (all_missing)
      report(number, finding::kAllMissing, area.path.view(), UnmountedText(lines.entries.size()));
    for (const Text& entry : lines.entries) {
      Text name = EntryName(entry);
      if (files && !all_missing && !OnlineSize(*files, name)) {
        std::string path = VisibleText((area.path + name).view());
        report(number, finding::kMissing, name.view(),
               AreaFile(scan, name) != nullptr ? "read-only: " + path : path);
      }
      auto [it, first] = listed_in.emplace(UpperDosName(name.view()), number);
      if (!first && it->second != number)
        report(number, finding::kDuplicate, name.view(), "also in area " + std::to_string(it->second));
    }
    for (const auto& [line_number, text] : lines.dropped)
      report(number, finding::kBadLine, "",
             "line " + std::to_string(line_number) + ": " + VisibleText(text.view()));
    if (lines.more_dropped > 0)
      report(number, finding::kBadLine, "",
             std::to_string(lines.more_dropped) + " more lines a save would drop, the first line " +
                 std::to_string(lines.first_more_dropped));
    if (options.content && scan.readable && identified && first_look) {
      for (const DosDirEntry& file : scan.files)
        contents.push_back({number, file.name, file.size, host_dir + file.host_name, file.status});
    }
    if (scan.readable) {
      std::unordered_set<std::string> listed;
      for (const Text& entry : lines.entries) listed.insert(EntryName(entry).str());
      for (const DosDirEntry& file : scan.files) {
        if (!listed.count(file.name))
          report(number, finding::kUnlisted, file.name, std::to_string(file.size) + " bytes");
      }
      for (const std::string& name : scan.hidden)
        report(number, finding::kNotDosName, name, "invisible to DOS: not an 8.3 name");
    }
    report_stale();
    KeptSpace kept;
    if (first_look && area.cd_rom == 0 && KeptSpaceIn(dir.host, kept) == 0 && kept.files > 0)
      report(number, finding::kKeptFiles, area.path.view(),
             std::to_string(kept.files) + (kept.files == 1 ? " file, " : " files, ") +
                 std::to_string(kept.bytes) + " bytes kept for --undo");
  });
  progress.Clear();
  if (options.content) {
    std::vector<UnreadableFile> unread;
    for (const SameContent& copy : FindSameContent(contents, !options.no_cache, &unread))
      report(copy.area, finding::kSameContent, copy.name,
             "same as " + VisibleText(copy.first_name) + " in area " + std::to_string(copy.first_area));
    for (const UnreadableFile& file : unread)
      report(file.area, finding::kUnreadable, file.name, UnreadableDetail(file.host_path, file.error));
  }
  findings.Print();
  if (choice.verbose) findings.PrintSummary(kCheckCommand.name);
  std::fflush(stdout);
  return findings.problems() == 0 ? 0 : 1;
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
