#include "files/file_list.h"

#include "listing/listing.h"
#include "platform/colours.h"
#include "platform/console.h"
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

// Clears the window and paints entries from `top` on rows 1.. up to 14 rows.
void PaintPage(int top) {
  SetTextAttr(kNormal);
  GotoXY(1, 1);
  ClrScr();
  for (int row = 1; row <= kListRows && top + row - 1 <= Listing.count(); ++row)
    PaintEntryRow(top + row - 1, row, false);
}

}  // namespace

void PaintEntryRow(int entry, int row, bool bar) {
  bool tagged = Listing[entry].tagged != 0;
  SetTextAttr(bar ? (tagged ? kBarTagged : kBar) : (tagged ? kNormalTagged : kNormal));
  GotoXY(1, row);
  Write(PadRight(Listing[entry].text.Copy(1, kRowWidth), kRowWidth, ' '));
}

void PaintBar(const FileListView& view) { PaintEntryRow(view.current, view.bar_row, true); }

void FirstPage(FileListView& view) {
  PaintPage(1);
  view.current = 1;
  view.bar_row = 1;
  PaintBar(view);
}

void PageFromCurrent(FileListView& view) {
  PaintPage(view.current);
  view.bar_row = 1;
  PaintBar(view);
}

void LastPage(FileListView& view) {
  int top = Listing.count() > kListRows - 1 ? Listing.count() - (kListRows - 1) : 1;
  PaintPage(top);
  view.current = Listing.count();
  view.bar_row = Listing.count() - top + 1;
  PaintBar(view);
}

void StepDown(FileListView& view) {
  PaintEntryRow(view.current, view.bar_row, false);
  if (view.bar_row == kListRows)
    WriteLn();  // scrolls the window up one row
  else
    ++view.bar_row;
  ++view.current;
  PaintBar(view);
}

void StepUp(FileListView& view) {
  PaintEntryRow(view.current, view.bar_row, false);
  if (view.bar_row == 1) {
    GotoXY(1, 1);
    InsLine();
  } else {
    --view.bar_row;
  }
  --view.current;
  PaintBar(view);
}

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
