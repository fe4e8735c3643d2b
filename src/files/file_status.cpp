#include "files/file_status.h"

#include "files/file_list.h"
#include "listing/listing.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "records/current_area.h"
#include "screen/status_row.h"
#include "text/format.h"

void ShowFileStatus(int16_t entry, const Text& title) {
  ConsoleState saved = SaveConsoleState();
  Window(1, 1, 80, 25);
  PaintShiftLamps();
  if (!title.empty()) {
    GotoXY(1, 4);
    TextColor(kWhite);
    TextBackground(kBlue);
    Write(CentreText(title, 80, ' '));
  }
  GotoXY(2, 21);
  TextColor(kYellow);
  TextBackground(kBlue);
  Write(CentreText(CurrentAreaName, 78, ' '));

  int shown = ListingEmpty ? entry - 1 : entry;
  int count = ListingEmpty ? Listing.count() - 1 : Listing.count();
  GotoXY(2, 23);
  TextColor(kRed);
  TextBackground(kLightGray);
  Write(CentreText("File # " + NumberText(shown) + " of " + NumberText(count) +
                       "    Tagged : " + NumberText(TaggedCount),
                   78, ' '));
  PaintDateMemoryClockRow(CurrentAreaCdRom);
  RestoreConsoleState(saved);
}
