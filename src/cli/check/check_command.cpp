// --check: what the screens would find wrong with the areas, reported one
// finding a line ("AREA<TAB>KIND<TAB>NAME<TAB>DETAIL") in area order,
// with nothing written.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "journal/kept_files.h"
#include "listing/absent_drive.h"
#include "listing/area_scan.h"
#include "cli/command.h"
#include "cli/check/content_check.h"
#include "cli/findings.h"
#include "cli/options.h"
#include "cli/progress_line.h"
#include "cli/check/repeated_names.h"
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

// A listing's lines as the check reads them: the entry lines as views into
// one block, and as many of the lines a save would drop as a listing holds
// entries, the rest counted.
class CheckedLines final : public ListingLineSink {
 public:
  std::vector<std::string_view> entries;
  std::vector<std::pair<int, std::string_view>> dropped;
  int64_t more_dropped = 0;
  int first_more_dropped = 0;

  void Header(std::string_view) override {}
  void Entry(std::string_view raw) override { entries.push_back(text_.Keep(raw)); }
  void Dropped(int number, std::string_view raw) override {
    if (dropped.size() < static_cast<std::size_t>(ListingTable::kCapacity)) {
      dropped.emplace_back(number, text_.Keep(raw));
      return;
    }
    if (more_dropped++ == 0) first_more_dropped = number;
  }
  void Clear() override {
    text_.Clear();
    entries.clear();
    dropped.clear();
    more_dropped = 0;
    first_more_dropped = 0;
  }
  void Expect(off_t bytes) override { text_.Expect(bytes); }

 private:
  ListingText text_;
};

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
  ContentFiles contents;
  // The names listed in more than one area, and which lists each first.
  RepeatedNames repeated(choice.areas);
  CheckedLines lines;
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
    lines.Clear();
    const AreaListingRead read = ReadAreaListingInto(index, lines);
    if (read.not_regular)
      report(number, finding::kNotAFile, ListingFileName(index).view(),
             "the listing is not a regular file");
    if (!read.present) return;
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
    if (read.refused != ListingRefusal::kNone) {
      // Its entries were not kept: nothing else of the listing can be told.
      if (read.refused == ListingRefusal::kTooManyEntries)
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
    for (std::string_view entry : lines.entries) {
      const Text name(EntryNameOf(entry));
      if (files && !all_missing && !OnlineSize(*files, name)) {
        std::string path = VisibleText((area.path + name).view());
        report(number, finding::kMissing, name.view(),
               AreaFile(scan, name) != nullptr ? "read-only: " + path : path);
      }
      const int first = repeated.FirstListing(UpperDosName(name.view()), number);
      if (first != number)
        report(number, finding::kDuplicate, name.view(), "also in area " + std::to_string(first));
    }
    for (const auto& [line_number, text] : lines.dropped)
      report(number, finding::kBadLine, "",
             "line " + std::to_string(line_number) + ": " + VisibleText(text));
    if (lines.more_dropped > 0)
      report(number, finding::kBadLine, "",
             std::to_string(lines.more_dropped) + " more lines a save would drop, the first line " +
                 std::to_string(lines.first_more_dropped));
    if (options.content && scan.readable && identified && first_look) {
      for (const DosDirEntry& file : scan.files) contents.Add(number, host_dir, file);
    }
    if (scan.readable) {
      // The names the entries give, as they stand in the lines.
      std::vector<std::string_view> listed;
      listed.reserve(lines.entries.size());
      for (std::string_view entry : lines.entries) listed.push_back(EntryNameOf(entry));
      std::sort(listed.begin(), listed.end());
      for (const DosDirEntry& file : scan.files) {
        if (!std::binary_search(listed.begin(), listed.end(), std::string_view(file.name)))
          report(number, finding::kUnlisted, file.name, std::to_string(file.size) + " bytes");
      }
      for (const std::string& name : scan.hidden)
        report(number, finding::kNotDosName, name, "invisible to DOS: not an 8.3 name");
    }
    report_stale();
    KeptSpace kept;
    if (first_look && area.cd_rom == 0 && !KeptSpaceIn(dir.host, kept) && kept.files > 0)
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
