#include "areas/sort_all_areas.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "listing/listing.h"
#include "listing/read/listing_file.h"
#include "listing/area_batch.h"
#include "listing/listing_save.h"
#include "listing/sort/listing_sort.h"
#include "listing/sort/sorted_listing.h"
#include "platform/dos/dos_path.h"
#include "platform/terminal/backend.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "records/area_reach.h"
#include "records/area_table.h"
#include "screen/primitives.h"
#include "text/format.h"

namespace {

constexpr int kFrameColumn = 20, kFrameRow = 8, kFrameHeight = 10, kFrameWidth = 40;
constexpr int kTextColumn = 21, kTextWidth = 38;
constexpr int kTitleRow = 9, kWorkingRow = 11, kPathRow = 13, kKindRow = 14;

void WriteCentred(int row, const Text& text) {
  GotoXY(kTextColumn, row);
  Write(CentreText(text, kTextWidth, ' ').view());
}

const char* KindText(SortKind kind) {
  switch (kind) {
    case kSortAlpha: return "Sorting Alphabetically";
    case kSortDate: return "Sorting by Date";
    case kSortSize: return "Sorting by Size";
    default: return nullptr;
  }
}

}  // namespace

namespace {

MappedPath MapListing(int area_index) { return MapDosPath(ListingFileName(area_index).view()); }

// The batch sort's make for one area: its listing read (as its name is
// written where that finds it, else mapped), sorted and written beside it.
AreaBatch::Made SortOne(AreaBatch& batch, int area_index, bool first_round,
                        NewListing& written, const char* what) {
  // Most listings are found as their names are written, without a look
  // along the path first; the others, and every later round, are mapped.
  SortedWrite result = SortedWrite::kRemap;
  if (first_round)
    result = WriteSortedListing(area_index, SpelledAsGiven(ListingFileName(area_index).view()),
                                true, written, what);
  if (result == SortedWrite::kRemap)
    result = WriteSortedListing(area_index, MapListing(area_index), false, written, what);
  switch (result) {
    case SortedWrite::kWritten:
    case SortedWrite::kBusy:  // the batch says so
      return AreaBatch::Made::kWritten;
    case SortedWrite::kNoListing:
      // Nothing to sort only where the directory was seen; a CD-ROM's disc
      // may simply not be in.
      batch.Reached(area_index);
      return AreaBatch::Made::kLeftAlone;
    case SortedWrite::kRemap:
      return AreaBatch::Made::kLeftAlone;
    case SortedWrite::kNotRegularFile:
      batch.Skip(area_index, SkipReason::kNotRegularFile);
      break;
    case SortedWrite::kTooManyEntries:
      batch.Skip(area_index, SkipReason::kTooManyEntries);
      break;
    case SortedWrite::kTooLarge:
      batch.Skip(area_index, SkipReason::kTooLarge);
      break;
  }
  return AreaBatch::Made::kLeftAlone;
}

// Sorts the areas through the batch: the skipped ones, in area order.
std::vector<AreaSkip> SortAreas(const std::vector<int>& areas, const char* what,
                                const std::function<void(int area_index)>& at_area) {
  std::vector<AreaSkip> skipped;
  BatchRules rules;
  rules.reach_first = false;
  AreaBatch batch(rules, [&](const AreaSkip& skip) { skipped.push_back(skip); });
  batch.Walk(areas, [&](BatchArea& area) {
    if (at_area) at_area(area.index);
    batch.Rewrite(
        area.index,
        [&batch, index = area.index, what](NewListing& written, int round) {
          return SortOne(batch, index, round == 1, written, what);
        },
        nullptr);
  });
  // A listing passed over only once it was put in place comes among the
  // others in area order.
  std::stable_sort(skipped.begin(), skipped.end(), [](const AreaSkip& a, const AreaSkip& b) {
    return a.area_number < b.area_number;
  });
  return skipped;
}

}  // namespace

bool SortAreaListing(int area_index, const char* what) {
  return SortAreas({area_index}, what, nullptr).empty();
}

std::vector<AreaSkip> SortAllAreas(const char* what) {
  // The areas' directories mostly share their upper levels.
  MappedDirectoryCache directories;
  ConsoleState state = SaveConsoleState();
  Window(1, 1, kScreenColumns, kScreenRows);
  GotoXY(1, 1);
  ScreenSave screen = SaveScreenRect(kScreenRows, kScreenColumns);

  TextColor(kBlack);
  TextBackground(kLightGray);
  GotoXY(kFrameColumn, kFrameRow);
  DrawFrame(kFrameHeight, kFrameWidth);
  WriteCentred(kTitleRow, "Now Sorting All Areas");
  WriteCentred(kWorkingRow, "Now Working On");

  std::vector<int> areas;
  for (int i = 0; i <= LastAreaIndex && i < static_cast<int>(AreaTable.size()); ++i)
    areas.push_back(i);
  std::vector<AreaSkip> skipped = SortAreas(areas, what, [](int i) {
    WriteCentred(kPathRow, AreaTable[static_cast<std::size_t>(i)].path);
    if (const char* kind = KindText(AreaTable[static_cast<std::size_t>(i)].sort_kind))
      WriteCentred(kKindRow, kind);
    if (ActiveBackend()) PresentScreen();
  });

  GotoXY(1, 1);
  RestoreScreenRect(kScreenRows, kScreenColumns, screen);
  RestoreConsoleState(state);
  return skipped;
}

std::string SkippedAreasReport(const std::vector<AreaSkip>& skipped) {
  std::string report;
  for (const AreaSkip& area : skipped) report += "orvanto: " + SkipText(area, PathsShown::kAsTheyAre) + "\n";
  return report;
}
