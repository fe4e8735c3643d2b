#include "shell/program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "areas/area_selector.h"
#include "areas/sort_all_areas.h"
#include "files/file_list.h"
#include "files/file_selector.h"
#include "files/listing_load.h"
#include "listing/listing.h"
#include "platform/cp437.h"
#include "platform/dos/dosbox_conf.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_backend.h"
#include "platform/runtime_stop.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/visible_text.h"
#include "records/area_reach.h"
#include "records/area_table.h"
#include "records/current_area.h"
#include "records/node_record.h"
#include "screen/primitives.h"
#include "screen/stored_screens.h"
#include "shell/main_screen.h"

namespace {

// An unattended batch sort (from cron, say) has no terminal to draw on; its
// boxes are drawn into memory only.
Backend* StartBackend() {
  std::string error;
  if (Backend* terminal = StartTerminalBackend(STDIN_FILENO, STDOUT_FILENO, &error))
    return terminal;
  if (IsSortAllArgument(FirstArgument)) {
    // Static, because the returned pointer is used long after this function ends.
    static HeadlessBackend no_display;
    return &no_display;
  }
  std::fprintf(stderr, "orvanto: %s\n",
               VisibleText(error, TextOrigin::kHost, LocaleIsUtf8()).c_str());
  std::exit(1);
}

// What the operator must know once the screens end, on standard error
// below the closing banner: each drive the areas lie on that nothing maps
// (every area there says "Does Not Exist!"), and each area the last F2
// passed over, named as /S names them. A CD-ROM area's disc may simply not
// be in, as the batch commands take it.
std::string LeftAloneReport() {
  std::map<char, std::vector<int>> unmapped;  // drive letter: the areas on it
  for (int i = 0; i <= LastAreaIndex && i < static_cast<int>(AreaTable.size()); ++i) {
    if (IsCdRomArea(i)) continue;
    const DirectoryReach reach = ReachArea(i);
    if (reach.kind == DirectoryReach::Kind::kUnmappedDrive) unmapped[reach.drive].push_back(i + 1);
  }
  std::string report;
  for (const auto& [letter, areas] : unmapped) {
    DirectoryReach reach;
    reach.kind = DirectoryReach::Kind::kUnmappedDrive;
    reach.drive = letter;
    report += "orvanto: " + ReachProblem(reach) + (areas.size() == 1 ? " (area " : " (areas ");
    for (std::size_t k = 0; k < areas.size(); ++k)
      report += (k == 0 ? "" : ", ") + std::to_string(areas[k]);
    report += ")\n";
  }
  // An area out of reach on a drive already named needs no line of its own.
  std::vector<AreaSkip> passed_over;
  for (const AreaSkip& area : AreasPassedOverByF2) {
    const int index = area.area_number - 1;
    const bool named = area.reason == SkipReason::kUnreachable &&
                       index <= LastAreaIndex && index < static_cast<int>(AreaTable.size()) &&
                       ReachArea(index).kind == DirectoryReach::Kind::kUnmappedDrive;
    if (!named) passed_over.push_back(area);
  }
  return report + SkippedAreasReport(passed_over);
}

[[noreturn]] void Shutdown() {
  const std::string report = LeftAloneReport();
  ShowCursor();
  Window(1, 1, 80, 25);
  TextBackground(kBlack);
  ShowExitScreen(report.empty());
  EndProgram(report.empty() ? 0 : 1, report);
}

}  // namespace

void RunMainLoop() {
  for (;;) {
    ListingEmpty = false;
    TaggedCount = 0;
    int chosen = SelectArea("- Select An Area To Work On -");
    if (EndRequested) return;
    if (chosen == kAreaAborted) {
      FreeAreaTable();
      continue;
    }
    MakeAreaCurrent(chosen);
    if (LoadListing(chosen) != LoadResult::kLoaded) continue;
    SelectFile();
    FreeListing(Listing.count());
    // What the operator chose not to save is gone with the listing.
    ListingChanged = false;
    if (EndRequested) return;
  }
}

void RunStartedProgram() {
  DesqViewVersion();
  // The host's area file is only read: one that can be read will do. It is
  // kept open for the area list, which reads it next, and closed on a way
  // out before that.
  struct Release {
    ~Release() { ReleaseAreaFile(); }
  } release;
  if (!HoldAreaFile()) ShowNotFoundScreen();
  ReadNodeRecord();
  PaintMainScreen();
  HideCursor();
  RunMainLoop();
  Shutdown();
}

int RunProgram(int argc, char** argv) {
  InstallOutOfMemoryStop();
  FirstArgument = argc > 1 ? Text(argv[1]) : Text();
  LoadDosboxConfFromEnvironment();
  SetBackend(StartBackend());
  // Leaving from the terminal's size message must not lose an open
  // listing's changes.
  SetUnsavedWorkCheck([] { return ListingChanged; });
  RunStartedProgram();
  return 0;
}
