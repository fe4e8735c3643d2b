#include "files/resize_area.h"

#include "listing/listing.h"
#include "listing/size_refresh.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "records/current_area.h"

namespace {

// In the list window; blinking Black on LightGray.
constexpr int kBoxColumn = 32, kBoxRow = 7;
constexpr uint8_t kBoxAttr = kBlink | Attr(kBlack, kLightGray);

}  // namespace

void RefreshSizes() {
  if (ListingEmpty) return;
  int x = WhereX(), y = WhereY();
  uint8_t attr = TextAttr();
  GotoXY(kBoxColumn, kBoxRow);
  SetTextAttr(kBoxAttr);
  Write("    Sizing    ");
  RefreshEntrySizes(CurrentAreaPath);
  GotoXY(x, y);
  SetTextAttr(attr);
}

void ResizeArea(FileListView& view) {
  RefreshSizes();
  FirstPage(view);
}
