#include "listing/sort_all_areas.h"

#include <vector>

#include "listing/listing.h"
#include "listing/listing_file.h"
#include "listing/listing_save.h"
#include "listing/listing_sort.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/keyboard.h"
#include "platform/runtime_stop.h"
#include "records/area_table.h"
#include "screen/format.h"
#include "screen/primitives.h"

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

// Areas whose new listings are forced to disk together.
constexpr std::size_t kAreasPerSync = 1000;

// Reads and sorts the area's listing and writes the new file beside it;
// false when the area is passed over.
bool WriteSortedListing(int area_index, NewListing& written) {
  const FileArea& area = AreaTable[static_cast<std::size_t>(area_index)];
  Text listing_name = ListingFileName(area_index);
  std::vector<Text> header;
  {
    TextReader reader;
    if (int e = reader.Open(listing_name.view())) {
      // A free slot or a removed directory has no listing to sort.
      if (e == dos_error::kFileNotFound || e == dos_error::kPathNotFound) return false;
      StopRewrites(e, "cannot open", reader.dos_path(), reader.host_path());
    }
    bool too_many = false;
    Listing.Clear();
    if (int e = ReadListingLines(reader, &header, &Listing, too_many))
      StopRewrites(e, "cannot read", reader.dos_path(), reader.host_path());
    if (int e = reader.Close())
      StopRewrites(e, "cannot close", reader.dos_path(), reader.host_path());
    // More entries than the Listing holds: left as it is rather than cut.
    if (too_many) return false;
  }
  int count = Listing.count();
  if (count >= 1) SortByKind(area.sort_kind, count);
  written = WriteNewListing(listing_name, area.path + "SFFILES.BAK", header, count >= 1);
  FreeListing(count);
  return true;
}

void PutAllInPlace(std::vector<NewListing>& written) {
  if (written.empty()) return;
  ForceToDisk(written);
  for (NewListing& each : written) PutInPlace(each);
  written.clear();
}

}  // namespace

bool SortAreaListing(int area_index) {
  std::vector<NewListing> written(1);
  if (!WriteSortedListing(area_index, written.front())) return false;
  PutAllInPlace(written);
  return true;
}

void SortAllAreas() {
  ConsoleState state = SaveConsoleState();
  Window(1, 1, kScreenColumns, kScreenRows);
  GotoXY(1, 1);
  ScreenSave screen = SaveScreenRect(kScreenRows, kScreenColumns);

  TextColor(0);
  TextBackground(7);
  GotoXY(kFrameColumn, kFrameRow);
  DrawFrame(kFrameHeight, kFrameWidth);
  WriteCentred(kTitleRow, "Now Sorting All Areas");
  WriteCentred(kWorkingRow, "Now Working On");

  std::vector<NewListing> written;
  for (int i = 0; i <= LastAreaIndex && i < static_cast<int>(AreaTable.size()); ++i) {
    WriteCentred(kPathRow, AreaTable[static_cast<std::size_t>(i)].path);
    if (const char* kind = KindText(AreaTable[static_cast<std::size_t>(i)].sort_kind))
      WriteCentred(kKindRow, kind);
    if (ActiveBackend()) PresentScreen();
    // Two areas sharing one listing are sorted one after the other: the
    // later one reads the earlier one's result.
    std::string listing_host = MapDosPath(ListingFileName(i).view()).host;
    for (const NewListing& each : written)
      if (each.listing_host == listing_host) {
        PutAllInPlace(written);
        break;
      }
    NewListing next;
    if (!WriteSortedListing(i, next)) continue;
    written.push_back(next);
    if (written.size() >= kAreasPerSync) PutAllInPlace(written);
  }
  PutAllInPlace(written);

  GotoXY(1, 1);
  RestoreScreenRect(kScreenRows, kScreenColumns, screen);
  RestoreConsoleState(state);
}
