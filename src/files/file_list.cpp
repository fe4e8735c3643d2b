#include "files/file_list.h"

#include "listing/listing.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "screen/primitives.h"
#include "screen/status_row.h"
#include "text/format.h"

uint16_t TaggedCount = 0;

namespace {

constexpr int kRowWidth = 77;

// Normal rows: Cyan, tagged LightRed, on Black. The bar: LightCyan, tagged
// Yellow, on Blue.
constexpr uint8_t kNormal = Attr(kCyan, kBlack), kNormalTagged = Attr(kLightRed, kBlack),
                  kBar = Attr(kLightCyan, kBlue), kBarTagged = Attr(kYellow, kBlue);

int ListingCount() { return Listing.count(); }

constexpr ListItems kListingItems = {1, ListingCount, PaintEntryRow};

}  // namespace

void PaintEntryRow(int entry, int row, bool bar) {
  bool tagged = Listing[entry].tagged != 0;
  SetTextAttr(bar ? (tagged ? kBarTagged : kBar) : (tagged ? kNormalTagged : kNormal));
  GotoXY(1, row);
  Write(PadRight(Listing[entry].text.Copy(1, kRowWidth), kRowWidth, ' '));
}

FileListView::FileListView() : ListView{&kListingItems, 1, 1} {}

void RecolourRows(const FileListView& view, bool tagged) {
  ConsoleState saved = SaveConsoleState();
  Window(1, 1, 80, 25);
  for (int row = kListTop; row <= kListBottom; ++row) {
    GotoXY(2, row);
    SetAttributes(tagged ? kNormalTagged : kNormal, kRowWidth);
  }
  RestoreConsoleState(saved);
  PaintBar(view);
}
