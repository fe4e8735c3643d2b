#include "areas/area_help.h"

#include "areas/area_status.h"
#include "platform/system_info.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "records/area_table.h"
#include "records/sort_preferences.h"
#include "screen/help_box.h"
#include "screen/keys.h"
#include "screen/primitives.h"
#include "text/format.h"

namespace {

constexpr char kDoubleLine = '\xCD';

struct HelpLine {
  int row;
  const char* label;
  const char* action;
};

// In the order they are drawn.
constexpr HelpLine kHelpLines[] = {
    {11, "ALT-X ", " End Program"},
    {12, "ENTER ", " Choose Area"},
    {14, "ALT-S ", " Set Sort Preference"},
};
constexpr HelpLine kSortAllLine = {13, "F2 ", " Sort All Areas"};

void WriteHelpLine(const HelpLine& line) {
  GotoXY(15, line.row);
  Write(PadRight(line.label, 35, '.') + line.action);
}

}  // namespace

void AreaHelp(int index) {
  WholeScreenSave box;
  DrawHelpFrame(8, 10);

  TextColor(kBlack);
  for (const HelpLine& line : kHelpLines) WriteHelpLine(line);
  int major = 0, minor = 0;
  OsVersion(&major, &minor);
  GotoXY(12, 15);
  Write(CentreText("DOS Version " + NumberText(major) + "." + NumberText(minor), 58, ' '));
  GotoXY(12, 16);
  Write(CentreText("\x18,\x19,PGUP,PGDN to Change Areas", 58, ' '));
  WriteHelpLine(kSortAllLine);

  WriteHelpFooter(8, 10, "\xB5 Hit A Key \xC6");

  do AreaStatusLine(index);
  while (!KeyPressed());
  ReadKeyCode();
}

void SortPreferenceDialog(int index) {
  WholeScreenSave box;
  GotoXY(1, 1);
  ShadeBlock(8, 25, 80);
  TextColor(kYellow);
  TextBackground(kBlue);
  GotoXY(15, 8);
  DrawFrame(10, 50);
  GotoXY(16, 8);
  Write(PadRight("[ Sorting ]", 48, kDoubleLine));
  TextColor(kWhite);
  GotoXY(16, 9);
  Write(CentreText("Choose Sorting Preference for Area #" + NumberText(index + 1), 48, ' '));
  GotoXY(31, 12);
  for (const char* part : {"A", "lpha    ", "S", "ize   ", "D", "ate"}) {
    TextColor(part[1] == '\0' ? kYellow : kWhite);
    Write(part);
  }
  TextColor(kWhite);
  GotoXY(16, 14);
  Write(CentreText("(ESC To Abort)", 48, ' '));
  GotoXY(16, 15);
  Write(CentreText("- Enter Your Choice -", 48, ' '));

  for (;;) {
    int code = ReadKeyCode();
    int kind;
    if (code == 'A')
      kind = 0;
    else if (code == 'D')
      kind = 1;
    else if (code == 'S')
      kind = 2;
    else if (code == key::kEsc)
      return;
    else
      continue;
    WriteSortKind(index, static_cast<uint8_t>(kind), LastAreaIndex + 1);
    AreaTable[index].sort_kind = static_cast<uint8_t>(kind);
    return;
  }
}
