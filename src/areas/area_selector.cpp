#include "areas/area_selector.h"

#include "areas/area_help.h"
#include "areas/area_status.h"
#include "areas/sort_all_areas.h"
#include "platform/colours.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/runtime_stop.h"
#include "records/area_reach.h"
#include "records/area_table.h"
#include "screen/keys.h"
#include "screen/primitives.h"
#include "screen/status_row.h"
#include "screen/stored_screens.h"
#include "text/format.h"

bool EndRequested = false;
int16_t RememberedArea = 0;
Text FirstArgument;

namespace {

constexpr int kListRows = 14;
constexpr int kPageStep = 13;

Text ListLine(int index) {
  int number = index + 1;
  Text line = Text("File Area #") + (number < 10 ? " " : "") + NumberText(number) + ":  " +
              AreaNameTable[index];
  // Area 1000 and up with a 60-character name would reach the window's last
  // column, and writing it would scroll the list.
  return PadRight(line.Copy(1, 77), 77, ' ');
}

void DrawLine(int index, int row, bool highlighted) {
  if (highlighted) {
    TextColor(kLightCyan);
    TextBackground(kBlue);
  } else {
    TextColor(kCyan);
    TextBackground(kBlack);
  }
  GotoXY(1, row);
  Write(ListLine(index));
}

void NormalColours() {
  TextColor(kCyan);
  TextBackground(kBlack);
}

// Clears the window and lists the areas from `top`; the bar goes on row 1.
void PaintPageFrom(int top) {
  NormalColours();
  ClrScr();
  for (int row = 1; row <= kListRows && top + row - 1 <= LastAreaIndex; ++row)
    DrawLine(top + row - 1, row, false);
  DrawLine(top, 1, true);
}

void WriteTitleBand(const Text& text) {
  ConsoleState saved = SaveConsoleState();
  Window(1, 1, 80, 25);
  GotoXY(1, 4);
  TextColor(kWhite);
  TextBackground(kBlue);
  Write(text);
  RestoreConsoleState(saved);
}

[[noreturn]] void RunBatchSortAndEnd() {
  // A board seen through no drive is not sorted and called done: mostly a
  // drive mapping missing from cron's environment.
  const bool reachable = AnyAreaReachable();
  std::vector<SkippedArea> skipped;
  if (reachable) skipped = SortAllAreas();
  Window(1, 1, 80, 25);
  TextBackground(kBlack);
  ClrScr();
  ShowCursor();
  ShowExitScreen();
  if (!reachable) EndProgram(2, NothingReachableReport(PathsShown::kAsTheyAre));
  // Whoever runs it unattended learns which areas it could not sort.
  if (!skipped.empty()) EndProgram(1, SkippedAreasReport(skipped));
  EndProgram(0);
}

}  // namespace

bool IsSortAllArgument(const Text& argument) { return argument == "/S" || argument == "/s"; }

int SelectArea(const Text& title, AreaPurpose purpose) {
  const bool move_target = purpose == AreaPurpose::kMoveTarget;
  WriteTitleBand(CentreText(title, 80, ' '));
  uint8_t colours = TextAttr();
  TextBackground(kBlack);
  ClrScr();
  SetTextAttr(colours);

  LoadAreaTable();
  // The host may have removed areas since the last choice.
  if (RememberedArea > LastAreaIndex) RememberedArea = LastAreaIndex;
  int index = RememberedArea;

  if (!move_target && IsSortAllArgument(FirstArgument)) RunBatchSortAndEnd();

  PaintPageFrom(index);
  int row = 1;
  int result;
  for (;;) {
    GotoXY(1, row);
    do AreaStatusLine(index);
    while (!KeyPressed());
    int code = ReadKeyCode();
    if (code == key::kEnter) {
      result = index;
      break;
    }
    if (code == key::kAltX) {
      result = kAreaEnd;
      break;
    }
    if (code == key::kEsc) {
      result = kAreaAborted;
      break;
    }
    switch (code) {
      case key::kUp:
        if (index == 0) {
          Beep();
          break;
        }
        DrawLine(index, row, false);
        if (row == 1) {
          NormalColours();
          GotoXY(1, 1);
          InsLine();
        } else {
          --row;
        }
        DrawLine(--index, row, true);
        break;
      case key::kDown:
        if (index == LastAreaIndex) {
          Beep();
          break;
        }
        DrawLine(index, row, false);
        if (row == kListRows)
          WriteLn();  // scrolls the window up one row
        else
          ++row;
        DrawLine(++index, row, true);
        break;
      case key::kPgUp:
        if (index == 0) {
          Beep();
          break;
        }
        index = index > kPageStep ? index - kPageStep : 0;
        row = 1;
        PaintPageFrom(index);
        break;
      case key::kPgDn:
        if (index >= LastAreaIndex) {
          Beep();
          break;
        }
        index = index + kPageStep < LastAreaIndex ? index + kPageStep : LastAreaIndex;
        row = 1;
        PaintPageFrom(index);
        break;
      case key::kAltH:
        AreaHelp(index);
        break;
      case key::kAltS:
        SortPreferenceDialog(index);
        break;
      case key::kF2:
        if (move_target)
          Beep();
        else
          SortAllAreas();
        break;
      default:
        break;  // ignored, no sound
    }
  }

  if (result != kAreaAborted) RememberedArea = static_cast<int16_t>(index);
  if (result == kAreaEnd) EndRequested = true;
  WriteTitleBand(Text(80, ' '));
  return result;
}
