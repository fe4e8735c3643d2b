#include "areas/area_status.h"

#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "records/area_table.h"
#include "screen/status_row.h"
#include "text/format.h"

namespace {

Text SortKindText(uint8_t kind) {
  switch (kind) {
    case 0:
      return "ALPHA";
    case 1:
      return "DATE ";
    case 2:
      return "SIZE ";
    default:
      return "";
  }
}

}  // namespace

void AreaStatusLine(int index) {
  ConsoleState saved = SaveConsoleState();
  Window(1, 1, 80, 25);
  const FileArea& area = AreaTable[index];

  GotoXY(2, 2);
  TextColor(kBlack);
  TextBackground(kLightGray);
  Write(CentreText("Sort Type: " + SortKindText(area.sort_kind), 78, ' '));

  GotoXY(2, 21);
  TextBackground(kBlue);
  Write(Text(79, ' '));

  PaintShiftLamps();
  PaintDateMemoryClockRow(area.cd_rom != 0);

  GotoXY(2, 23);
  TextColor(kRed);
  TextBackground(kLightGray);
  Write(CentreText(
      "Area " + NumberText(index + 1) + " of " + NumberText(LastAreaIndex + 1) + " - " + area.path,
      78, ' '));
  RestoreConsoleState(saved);
}
