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

namespace {

// The rows made from the area as last painted, and what they were made
// from: the selector paints them in every wait, for the same area.
struct AreaRows {
  uint8_t sort_kind = 0xFF;
  int number = -1, count = -1;
  Text path;
  Text sort_row, area_row;
};

const AreaRows& RowsFor(int index) {
  static AreaRows known;
  const FileArea& area = AreaTable[index];
  if (area.sort_kind != known.sort_kind) {
    known.sort_kind = area.sort_kind;
    known.sort_row = CentreText("Sort Type: " + SortKindText(area.sort_kind), 78, ' ');
  }
  if (index + 1 != known.number || LastAreaIndex + 1 != known.count || !(area.path == known.path)) {
    known.number = index + 1;
    known.count = LastAreaIndex + 1;
    known.path = area.path;
    known.area_row = CentreText(
        "Area " + NumberText(index + 1) + " of " + NumberText(LastAreaIndex + 1) + " - " + area.path, 78,
        ' ');
  }
  return known;
}

}  // namespace

void AreaStatusLine(int index) {
  ConsoleState saved = SaveConsoleState();
  Window(1, 1, 80, 25);
  const FileArea& area = AreaTable[index];
  const AreaRows& rows = RowsFor(index);

  GotoXY(2, 2);
  TextColor(kBlack);
  TextBackground(kLightGray);
  Write(rows.sort_row);

  GotoXY(2, 21);
  TextBackground(kBlue);
  static const Text kBlankBand(79, ' ');
  Write(kBlankBand);

  PaintShiftLamps();
  PaintDateMemoryClockRow(area.cd_rom != 0);

  GotoXY(2, 23);
  TextColor(kRed);
  TextBackground(kLightGray);
  Write(rows.area_row);
  RestoreConsoleState(saved);
}
