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
  // Painted in every wait: made again only when what they show changes.
  static Text area_name, area_row;
  if (!(CurrentAreaName == area_name)) {
    area_name = CurrentAreaName;
    area_row = CentreText(CurrentAreaName, 78, ' ');
  }
  GotoXY(2, 21);
  TextColor(kYellow);
  TextBackground(kBlue);
  Write(area_row);

  int shown = ListingEmpty ? entry - 1 : entry;
  int count = ListingEmpty ? Listing.count() - 1 : Listing.count();
  static int known_shown = -1, known_count = -1, known_tagged = -1;
  static Text counts_row;
  if (shown != known_shown || count != known_count || TaggedCount != known_tagged) {
    known_shown = shown;
    known_count = count;
    known_tagged = TaggedCount;
    counts_row = CentreText("File # " + NumberText(shown) + " of " + NumberText(count) +
                                "    Tagged : " + NumberText(TaggedCount),
                            78, ' ');
  }
  GotoXY(2, 23);
  TextColor(kRed);
  TextBackground(kLightGray);
  Write(counts_row);
  PaintDateMemoryClockRow(CurrentAreaCdRom);
  RestoreConsoleState(saved);
}
