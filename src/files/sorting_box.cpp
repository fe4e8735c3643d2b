#include "files/sorting_box.h"

#include <cstdint>

#include "listing/sort/listing_sort.h"
#include "platform/terminal/backend.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "screen/primitives.h"

namespace {

// Where the name sort's box sits in the window, and what it shows.
constexpr int kBoxColumn = 32, kBoxRow = 7, kBoxWidth = 20;
constexpr uint8_t kBoxAttribute = 240;  // black blinking on light grey
constexpr const char* kSortingText = "    Sorting    ";

}  // namespace

void SortByName(ListingTable& listing, int count) {
  int x = WhereX(), y = WhereY();
  uint8_t attr = TextAttr();
  GotoXY(kBoxColumn, kBoxRow);
  ScreenSave save = SaveScreenRect(1, kBoxWidth);
  SetTextAttr(kBoxAttribute);
  Write(kSortingText);
  if (ActiveBackend()) PresentScreen();  // a long sort keeps the box in view
  SortByNameQuietly(listing, count);
  GotoXY(kBoxColumn, kBoxRow);
  RestoreScreenRect(1, kBoxWidth, save);
  GotoXY(x, y);
  SetTextAttr(attr);
}
