#include "areas/sort_all_areas.h"

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "listing/listing.h"
#include "listing/listing_file.h"
#include "listing/listing_save.h"
#include "listing/listing_sort.h"
#include "listing/sorted_listing.h"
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

// Areas whose new listings are forced to disk together: up to 1,000, as
// the open-file limit allows (each holds its locked temporary file open
// until it is in place, its directory's lock, and the old file while it is
// put there).
std::size_t AreasPerSync() {
  constexpr std::size_t kMost = 1000, kLeast = 16, kSpare = 64;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMost;
  std::size_t files = static_cast<std::size_t>(limit.rlim_cur);
  std::size_t fit = files > kSpare ? (files - kSpare) / 3 : 0;
  return std::clamp(fit, kLeast, kMost);
}
// The areas the run in progress has skipped with a reason to report.
std::vector<SkippedArea> g_skipped;

void Skip(int area_index, const Text& listing_name, SkippedArea::Reason reason,
          std::string unreachable = std::string()) {
  g_skipped.push_back({area_index + 1, listing_name, reason, std::move(unreachable)});
}

MappedPath MapListing(int area_index) { return MapDosPath(ListingFileName(area_index).view()); }

// The batch sort's step for one area, with the area named among the skipped
// ones when its listing is passed over.
SortedWrite SortOne(int area_index, const MappedPath& listing, bool spelled, NewListing& written) {
  const SortedWrite result = WriteSortedListing(area_index, listing, spelled, written);
  const Text listing_name = ListingFileName(area_index);
  switch (result) {
    case SortedWrite::kNotRegularFile:
      Skip(area_index, listing_name, SkippedArea::Reason::kNotRegularFile);
      break;
    case SortedWrite::kTooManyEntries:
      Skip(area_index, listing_name, SkippedArea::Reason::kTooManyEntries);
      break;
    case SortedWrite::kTooLarge:
      Skip(area_index, listing_name, SkippedArea::Reason::kTooLarge);
      break;
    case SortedWrite::kBusy:
      Skip(area_index, listing_name, SkippedArea::Reason::kBusy);
      break;
    case SortedWrite::kWritten:
    case SortedWrite::kNoListing:
    case SortedWrite::kRemap:
      break;
  }
  return result;
}

struct Pending {
  std::vector<NewListing> listings;
  std::vector<int> areas;
  // Hashes of the listings' names and link targets, to tell a shared
  // listing without comparing every name.
  std::unordered_set<std::size_t> hashes;

  void Add(NewListing listing, int area) {
    hashes.insert(std::hash<std::string>()(listing.listing_host));
    hashes.insert(std::hash<std::string>()(listing.target_host));
    listings.push_back(std::move(listing));
    areas.push_back(area);
  }
  // Whether a pending listing is host_path or leads there.
  bool Holds(const std::string& host_path) const {
    if (!hashes.count(std::hash<std::string>()(host_path))) return false;
    for (const NewListing& each : listings)
      if (each.listing_host == host_path || each.target_host == host_path) return true;
    return false;
  }
  void Clear() {
    listings.clear();
    areas.clear();
    hashes.clear();
  }
};

// Puts the pending listings in place. One the host wrote to while its new
// file waited is read and sorted again, and so is one the host appended
// to while it was put in place, so that what the host added is sorted in.
// In the last round what the host appended goes at the end unsorted, and
// a listing it rewrote is left as the host left it.
void PutAllInPlace(Pending& pending, int round = 1) {
  if (pending.listings.empty()) return;
  const bool last = round >= kRewriteRounds;
  const Meanwhile policy = last ? Meanwhile::kCarryAppends : Meanwhile::kReadAgain;
  const std::vector<Placed> placed = PutListingsInPlace(pending.listings, policy);
  std::vector<int> again;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const int area = pending.areas[i];
    if (!placed[i].placed && last) {
      Skip(area, ListingFileName(area), SkippedArea::Reason::kKeptChanging);
      continue;
    }
    if (placed[i].placed && pending.listings[i].changed_meanwhile) {
      Skip(area, ListingFileName(area), SkippedArea::Reason::kRewrittenAfter);
      continue;
    }
    if (!placed[i].placed || (placed[i].carried_late && !last)) again.push_back(area);
  }
  pending.Clear();
  for (int area : again) {
    NewListing next;
    if (SortOne(area, MapListing(area), false, next) != SortedWrite::kWritten) continue;
    Pending one;
    one.Add(std::move(next), area);
    PutAllInPlace(one, round + 1);
  }
}

}  // namespace

bool SortAreaListing(int area_index) {
  NewListing next;
  if (SortOne(area_index, MapListing(area_index), false, next) != SortedWrite::kWritten)
    return false;
  Pending pending;
  pending.Add(std::move(next), area_index);
  PutAllInPlace(pending);
  return true;
}

std::vector<SkippedArea> SortAllAreas() {
  g_skipped.clear();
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

  Pending pending;
  const std::size_t per_sync = AreasPerSync();
  pending.listings.reserve(std::min(per_sync, AreaTable.size()));
  for (int i = 0; i <= LastAreaIndex && i < static_cast<int>(AreaTable.size()); ++i) {
    WriteCentred(kPathRow, AreaTable[static_cast<std::size_t>(i)].path);
    if (const char* kind = KindText(AreaTable[static_cast<std::size_t>(i)].sort_kind))
      WriteCentred(kKindRow, kind);
    if (ActiveBackend()) PresentScreen();
    // Two areas sharing one listing are sorted one after the other: the
    // later one reads the earlier one's result.
    // Most listings are found as their names are written, without a look
    // along the path first; the others are mapped.
    MappedPath listing = SpelledAsGiven(ListingFileName(i).view());
    if (pending.Holds(listing.host)) PutAllInPlace(pending);
    NewListing next;
    SortedWrite result = SortOne(i, listing, true, next);
    if (result == SortedWrite::kRemap) {
      listing = MapListing(i);
      if (pending.Holds(listing.host)) PutAllInPlace(pending);
      result = SortOne(i, listing, false, next);
    }
    if (result == SortedWrite::kNoListing) {
      // Nothing to sort only where the directory was seen; a CD-ROM's disc
      // may simply not be in.
      DirectoryReach reach = ReachArea(i);
      if (!reach.reached() && !IsCdRomArea(i))
        Skip(i, ListingFileName(i), SkippedArea::Reason::kUnreachable,
             UnreachableAreaText(i, reach, PathsShown::kAsTheyAre));
    }
    if (result != SortedWrite::kWritten) continue;
    pending.Add(std::move(next), i);
    if (pending.listings.size() >= per_sync) PutAllInPlace(pending);
  }
  PutAllInPlace(pending);

  GotoXY(1, 1);
  RestoreScreenRect(kScreenRows, kScreenColumns, screen);
  RestoreConsoleState(state);
  std::vector<SkippedArea> skipped;
  skipped.swap(g_skipped);
  // A listing passed over only once it was put in place comes among the
  // others in area order.
  std::stable_sort(skipped.begin(), skipped.end(), [](const SkippedArea& a, const SkippedArea& b) {
    return a.area_number < b.area_number;
  });
  return skipped;
}

std::string SkippedAreasReport(const std::vector<SkippedArea>& skipped) {
  std::string report;
  for (const SkippedArea& area : skipped) {
    if (area.reason == SkippedArea::Reason::kUnreachable) {
      report += "orvanto: " + area.unreachable + "\n";
      continue;
    }
    report += "orvanto: area " + std::to_string(area.area_number) + " skipped: " +
              area.listing_name.str();
    switch (area.reason) {
      case SkippedArea::Reason::kNotRegularFile:
        report += " is not a regular file\n";
        break;
      case SkippedArea::Reason::kTooManyEntries:
        report += " holds more than " + std::to_string(ListingTable::kCapacity) + " entries\n";
        break;
      case SkippedArea::Reason::kTooLarge:
        report += std::string(" is larger than ") + kMostListingSize + "\n";
        break;
      case SkippedArea::Reason::kBusy:
        report += " is being rewritten by another ORVANTO\n";
        break;
      case SkippedArea::Reason::kKeptChanging:
        report += " was rewritten by another program each time it was sorted; left as it was\n";
        break;
      case SkippedArea::Reason::kRewrittenAfter:
        report += " was rewritten by another program as it was sorted; SFFILES.BAK holds that version\n";
        break;
      case SkippedArea::Reason::kUnreachable:
        break;
    }
  }
  return report;
}
