#include "cli/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "cli/area_scan.h"
#include "cli/maintenance.h"
#include "cli/options.h"
#include "listing/entry_description.h"
#include "listing/entry_file.h"
#include "listing/listing.h"
#include "listing/size_refresh.h"
#include "platform/cp437.h"
#include "platform/files/archive_description.h"
#include "platform/files/dir_index.h"
#include "platform/files/dos_name.h"
#include "platform/files/dos_path.h"
#include "platform/files/dosbox_conf.h"
#include "platform/files/file_checks.h"
#include "platform/files/file_ops.h"
#include "platform/files/temp_files.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_backend.h"
#include "platform/terminal/runtime_stop.h"
#include "platform/visible_text.h"
#include "records/area_reach.h"
#include "records/area_table.h"
#include "records/node_record.h"

#ifndef ORVANTO_VERSION
#define ORVANTO_VERSION "unknown"
#endif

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

// Whether the directory is one not looked at before (areas may share one);
// one that cannot be looked at is not.
bool FirstLookAt(const std::string& host_dir, std::set<std::pair<dev_t, ino_t>>& looked_at) {
  struct stat st;
  if (file_ops::Stat(host_dir.empty() ? "." : host_dir.c_str(), &st) != 0) return false;
  return looked_at.emplace(st.st_dev, st.st_ino).second;
}

int CheckAreas(const std::vector<int>& areas, bool verbose) {
  int found = 0, areas_found = 0, last_area_found = 0;
  auto report = [&](int area, const char* kind, std::string_view name,
                    const std::string& detail) {
    std::printf("%d\t%s\t%s\t%s\n", area, kind, VisibleText(name).c_str(), detail.c_str());
    ++found;
    if (area != last_area_found) ++areas_found;
    last_area_found = area;
  };
  // Upper-case name -> the first area that lists it.
  std::map<std::string, int> listed_in;
  std::set<std::pair<dev_t, ino_t>> looked_at;  // the directories looked at for stale files
  Progress progress(static_cast<int>(areas.size()));
  int done = 0;
  for (int index : areas) {
    progress.At(++done);
    const FileArea& area = AreaTable[static_cast<std::size_t>(index)];
    const int number = index + 1;
    // A directory out of reach hides everything else of the area; said,
    // it is never taken for a clean one.
    if (DirectoryReach reach = ReachArea(index); !reach.reached()) {
      report(number,
             reach.kind == DirectoryReach::Kind::kUnmappedDrive ? "unmapped-drive" : "no-directory",
             area.path.view(), VisibleText(ReachProblem(reach), TextOrigin::kHost, LocaleIsUtf8()));
      continue;
    }
    AreaListing lines = ReadAreaListing(index);
    if (lines.not_regular)
      report(number, "not-a-file", ListingFileName(index).view(),
             "the listing is not a regular file");
    if (!lines.present) continue;
    // Reported, not removed: a check writes nothing. A directory another
    // ORVANTO is working in holds none that can be told stale.
    const MappedPath dir = MapDosPath(area.path.view());
    std::vector<StaleTemp> stale;
    if (dir.error == 0 && FirstLookAt(dir.host, looked_at))
      SweepStaleTempsIfFree(dir.host, &stale);
    auto report_stale = [&] {
      for (const StaleTemp& temp : stale)
        report(number, "stale-temporary", temp.name,
               std::to_string(temp.size) + " bytes, left by an interrupted ORVANTO");
    };
    if (lines.too_many) {
      // Its entries were not kept: nothing else of the listing can be told.
      report(number, "too-many", ListingFileName(index).view(),
             "more than " + std::to_string(ListingTable::kCapacity) + " entries");
      report_stale();
      continue;
    }
    DirectoryScan scan;
    std::optional<DirIndex> files;  // F1's lookups, for what it would mark OFFLINE
    if (area.cd_rom == 0) {
      scan = ScanDirectory(dir.host);
      if (scan.readable) files.emplace(area.path);
    }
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
  if (verbose)
    std::printf("--check: %d finding%s in %d area%s\n", found, found == 1 ? "" : "s", areas_found,
                areas_found == 1 ? "" : "s");
  std::fflush(stdout);
  return found == 0 ? 0 : 1;
}

// The areas the options name, as indexes; false (with a message) for a
// number beyond the table.
bool ChosenAreas(const Options& options, std::vector<int>& indexes) {
  indexes.clear();
  if (options.all_areas) {
    for (int i = 0; i <= LastAreaIndex; ++i) indexes.push_back(i);
    return true;
  }
  for (int number : options.areas) {
    if (number > LastAreaIndex + 1) {
      std::fprintf(stderr, "orvanto: there is no area %d (the host has %d)\n", number,
                   LastAreaIndex + 1);
      return false;
    }
    indexes.push_back(number - 1);
  }
  return true;
}

// The DOSBox configuration comes with the command, by the option or the
// variable: one that cannot be used is a mistake of the command, told in
// one line before anything else is done.
bool DosboxConfLoaded() {
  std::string error, host_path;
  int code = LoadDosboxConfOfEnvironment(error, host_path);
  if (code == 0) return true;
  const char* reason = code == dos_error::kFileNotFound   ? ": file not found"
                       : code == dos_error::kPathNotFound ? ": path not found"
                                                          : "";
  std::fprintf(stderr, "orvanto: %s (%s)%s\n", error.c_str(),
               VisibleText(host_path, TextOrigin::kHost, LocaleIsUtf8()).c_str(), reason);
  return false;
}

// The exit status of the command the options name (any but the screens).
int RunCommand(const Options& options) {
  switch (options.command) {
    case Command::kHelp:
      std::fputs(UsageText(), stdout);
      return 0;
    case Command::kVersion:
      std::printf("orvanto %s (the screens of ORVANTO v%s)\n", ORVANTO_VERSION, ORVANTO_DOS_VERSION);
      // Catalogued archives are described only where the reader is found.
      if (DescribeProgram().empty())
        std::printf("archive reader: none found (entries get \"%s\")\n", kNoDescriptionText);
      else
        std::printf("archive reader: %s\n", VisibleText(DescribeProgram(), TextOrigin::kHost, LocaleIsUtf8()).c_str());
      return 0;
    default:
      break;
  }
  // The maintenance commands draw nothing; what the shared code paints goes
  // to a screen in memory.
  static HeadlessBackend no_display;
  SetBackend(&no_display);
  InstallOutOfMemoryStop();
  if (!DosboxConfLoaded()) return 2;
  // Only read: a read-only area file will do.
  if (!FileReadable("SFFAREA.DAT")) {
    std::fprintf(stderr, "orvanto: no SFFAREA.DAT in %s; start it from the host's directory\n",
                 VisibleText(AbsoluteHostPath("."), TextOrigin::kHost, LocaleIsUtf8()).c_str());
    return dos_error::kFileNotFound;
  }
  ReadNodeRecord();
  LoadAreaTable();
  AreaChoice choice;
  if (!ChosenAreas(options, choice.areas)) return 2;
  choice.named = !options.all_areas;
  choice.dry_run = options.dry_run;
  choice.verbose = options.verbose;
  // A board seen through no drive at all is a set-up to mend, not a list
  // of findings: mostly a drive mapping missing from cron's environment.
  if (!AnyAreaReachable()) {
    std::fputs(NothingReachableReport(PathsShown::kVisible).c_str(), stderr);
    return 2;
  }
  switch (options.command) {
    case Command::kCheck:
      return CheckAreas(choice.areas, options.verbose);
    case Command::kSort:
      return SortAreas(choice);
    case Command::kCatalog:
      return CatalogAreas(choice);
    case Command::kResize:
      return ResizeAreas(choice);
    case Command::kPurgeOffline:
      return PurgeOfflineAreas(choice);
    default:
      return 2;
  }
}

}  // namespace

CommandLineOutcome RunCommandLine(int argc, char** argv) {
  CommandLineOutcome outcome;
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "orvanto: %s\nTry 'orvanto --help' for more information.\n",
                 error.c_str());
    outcome.status = 2;
    return outcome;
  }
  // The option stands for the variable, so the screens read it as well.
  if (!options.dosbox_conf.empty()) setenv("ORVANTO_DOSBOX_CONF", options.dosbox_conf.c_str(), 1);
  if (options.command != Command::kScreens) {
    outcome.status = RunCommand(options);
  } else if (!DosboxConfLoaded()) {
    outcome.status = 2;
  } else {
    outcome.screen_arguments = options.program_arguments;
  }
  return outcome;
}
