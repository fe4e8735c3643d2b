/*
 * Paints the keyboard lamps from a table that pairs each label and column with the function that
 * reads its key, and builds the bottom row in a text copy whose length places the clock.
 */
#include "screen/status_row.h"

#include "platform/system_info.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "screen/primitives.h"
#include "text/format.h"

namespace {

struct Lamp {
  int column;
  const char* label;
  bool (*on)();
};

constexpr Lamp kLamps[] = {
    {8, "CAPS", CapsLockOn}, {23, "NUM", NumLockOn},  {38, "SHIFT", ShiftDown},
    {53, "ALT", AltDown},    {68, "CTRL", CtrlDown},
};

}  // namespace

void SetListWindow() { Window(kListLeft, kListTop, kListRight, kListBottom); }

void PaintShiftLamps() {
  TextBackground(kLightGray);
  for (const Lamp& lamp : kLamps) {
    GotoXY(lamp.column, 3);
    TextColor(lamp.on() ? kRed : kDarkGray);
    Write(lamp.label);
  }
}

void PaintDateMemoryClockRow(bool cd_rom) {
  TextColor(kWhite);
  TextBackground(kBlue);
  GotoXY(1, 25);
  Text row = " " + LongDate() + "   Free Memory: " + ThousandsText(FreeMemoryBytes());
  Write(row);
  if (cd_rom) {
    Write("   ");
    TextColor(kLightGreen);
    TextBackground(kBlack);
    Write("<CD-Rom Area>");
    TextColor(kWhite);
    TextBackground(kBlue);
    row += "   <CD-Rom Area>";
  }
  // The width takes off what is already written: a 43 character row leaves 36, so the 11 character
  // clock gets 25 blanks and ends in column 79.
  Write(PadLeft(ClockText(), 79 - static_cast<int>(row.size()), ' '));
  ClrEol();
}
