#include "areas/sort_all_areas.h"

#include <fcntl.h>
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
#include "platform/files/dos_file.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_directory.h"
#include "platform/files/read_stamp.h"
#include "platform/files/temp_files.h"
#include "platform/files/writer_watch.h"
#include "platform/terminal/backend.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/runtime_stop.h"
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
// Times an area whose listing the host keeps changing is read and sorted
// again; the last time what the host appended goes at the end unsorted.
constexpr int kSortRounds = 8;

// The areas the run in progress has skipped with a reason to report.
std::vector<SkippedArea> g_skipped;

void Skip(int area_index, const Text& listing_name, SkippedArea::Reason reason,
          std::string unreachable = std::string()) {
  g_skipped.push_back({area_index + 1, listing_name, reason, std::move(unreachable)});
}

MappedPath MapListing(int area_index) { return MapDosPath(ListingFileName(area_index).view()); }

enum class Written {
  kYes,
  kNo,         // the area is passed over
  kNoListing,  // there is no listing, or no directory to hold one (or read)
  kRemap,      // the listing is not there as spelled: map it and try again
};

// Reads and sorts the area's listing and writes the new file beside it.
// spelled: listing is the name as written (SpelledAsGiven), to be opened
// only when it is there so and no link.
Written WriteSortedListing(int area_index, MappedPath listing, bool spelled, NewListing& written) {
  const FileArea& area = AreaTable[static_cast<std::size_t>(area_index)];
  Text listing_name = ListingFileName(area_index);
  // Lines of its own, not the open area's Listing; kept from area to area
  // for the room they have.
  static ListingText text;
  text.Clear();
  ReadStamp read_as;
  WriterWatch kept;
  {
    TextReader reader;
    const int no_link = spelled ? O_NOFOLLOW : 0;
    if (int e = listing.error ? listing.error
                              : reader.Open(listing_name.view(), listing.host, no_link)) {
      // A free slot or a removed directory has no listing to sort; a name
      // spelled otherwise on the host, or a link, is mapped first.
      if (e == dos_error::kFileNotFound || e == dos_error::kPathNotFound)
        return spelled ? Written::kRemap : Written::kNoListing;
      // Nothing in its place can be read as a listing (and a FIFO would
      // never end): the other areas are sorted all the same.
      if (reader.not_regular()) {
        Skip(area_index, listing_name, SkippedArea::Reason::kNotRegularFile);
        return Written::kNo;
      }
      // A directory that cannot be read hides its listing: that area is
      // named as out of reach and the others are sorted.
      if (!ReachArea(area_index).reached()) return Written::kNoListing;
      StopRewrites(e, "cannot open", listing_name.view(), listing.host);
    }
    if (spelled) listing.no_link = true;
    bool too_many = false;
    if (int e = ReadListing(reader, text, too_many, read_as))
      StopRewrites(e, "cannot read", reader.dos_path(), reader.host_path());
    // The file read is the one to watch while the new one takes its place.
    kept.Keep(reader.TakeFd());
    // More entries than the Listing holds: left as it is rather than cut.
    if (too_many) {
      Skip(area_index, listing_name, SkippedArea::Reason::kTooManyEntries);
      // Nothing is written here, but what a killed ORVANTO left goes.
      SweepStaleTempsIfFree(DirectoryPartOf(listing.host));
      return Written::kNo;
    }
  }
  SortLinesByKind(text.entries, area.sort_kind);
  std::vector<std::string_view>& lines = text.header;
  lines.insert(lines.end(), text.entries.begin(), text.entries.end());
  written = WriteNewListing(listing_name, listing, area.path + "SFFILES.BAK", lines, &read_as);
  if (written.busy) {
    Skip(area_index, listing_name, SkippedArea::Reason::kBusy);
    return Written::kNo;
  }
  // The rewrite has swept the directory it writes in; a listing that leads
  // elsewhere leaves the area's own directory to sweep.
  const std::string listing_dir = DirectoryPartOf(written.listing_host);
  if (listing_dir != DirectoryPartOf(written.target_host)) SweepStaleTempsIfFree(listing_dir);
  written.read_as = read_as;
  written.watch = std::move(kept);
  return Written::kYes;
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

// Puts the pending listings in place. One the host changed while its new
// file waited is read and sorted again, and so is one the host appended
// to while it was put in place, so that what the host added is sorted in.
void PutAllInPlace(Pending& pending, int round = 1) {
  if (pending.listings.empty()) return;
  const Meanwhile policy = round < kSortRounds ? Meanwhile::kReadAgain : Meanwhile::kCarryOver;
  const std::vector<Placed> placed = PutListingsInPlace(pending.listings, policy);
  // Sorted again: what the host rewrote meanwhile, and what it appended
  // after the rename (carried at the end, unsorted).
  std::vector<int> again;
  for (std::size_t i = 0; i < placed.size(); ++i)
    if (!placed[i].placed || (placed[i].carried_late && round < kSortRounds))
      again.push_back(pending.areas[i]);
  pending.Clear();
  for (int area : again) {
    NewListing next;
    if (WriteSortedListing(area, MapListing(area), false, next) != Written::kYes) continue;
    Pending one;
    one.Add(std::move(next), area);
    PutAllInPlace(one, round + 1);
  }
}

}  // namespace

bool SortAreaListing(int area_index) {
  NewListing next;
  if (WriteSortedListing(area_index, MapListing(area_index), false, next) != Written::kYes)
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
    Written result = WriteSortedListing(i, listing, true, next);
    if (result == Written::kRemap) {
      listing = MapListing(i);
      if (pending.Holds(listing.host)) PutAllInPlace(pending);
      result = WriteSortedListing(i, listing, false, next);
    }
    if (result == Written::kNoListing) {
      // Nothing to sort only where the directory was seen; a CD-ROM's disc
      // may simply not be in.
      DirectoryReach reach = ReachArea(i);
      if (!reach.reached() && !IsCdRomArea(i))
        Skip(i, ListingFileName(i), SkippedArea::Reason::kUnreachable,
             UnreachableAreaText(i, reach, PathsShown::kAsTheyAre));
    }
    if (result != Written::kYes) continue;
    pending.Add(std::move(next), i);
    if (pending.listings.size() >= per_sync) PutAllInPlace(pending);
  }
  PutAllInPlace(pending);

  GotoXY(1, 1);
  RestoreScreenRect(kScreenRows, kScreenColumns, screen);
  RestoreConsoleState(state);
  std::vector<SkippedArea> skipped;
  skipped.swap(g_skipped);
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
      case SkippedArea::Reason::kBusy:
        report += " is being rewritten by another ORVANTO\n";
        break;
      case SkippedArea::Reason::kUnreachable:
        break;
    }
  }
  return report;
}
