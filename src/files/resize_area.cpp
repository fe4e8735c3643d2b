#include "files/resize_area.h"

#include "listing/listing.h"
#include "listing/size_refresh.h"
#include "platform/terminal/backend.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "records/current_area.h"
#include "screen/progress_band.h"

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
  // The box is on the terminal while the sizes are refreshed.
  if (ActiveBackend()) PresentScreen();
  {
    ProgressBand band("Sizing", ProgressBand::Figure::kCount);
    RefreshEntrySizes(CurrentAreaPath, &band);
  }
  GotoXY(x, y);
  SetTextAttr(attr);
}

void ResizeArea(FileListView& view) {
  RefreshSizes();
  FirstPage(view);
}
