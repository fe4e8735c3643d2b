#include "screen/status_row.h"

#include "platform/console.h"
#include "platform/system_info.h"
#include "screen/format.h"
#include "screen/primitives.h"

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
  TextBackground(7);
  for (const Lamp& lamp : kLamps) {
    GotoXY(lamp.column, 3);
    TextColor(lamp.on() ? 4 : 8);
    Write(lamp.label);
  }
}

void PaintDateMemoryClockRow(bool cd_rom) {
  TextColor(15);
  TextBackground(1);
  GotoXY(1, 25);
  Text row = " " + LongDate() + "   Free Memory: " + ThousandsText(FreeMemoryBytes());
  Write(row);
  if (cd_rom) {
    Write("   ");
    TextColor(10);
    TextBackground(0);
    Write("<CD-Rom Area>");
    TextColor(15);
    TextBackground(1);
    row += "   <CD-Rom Area>";
  }
  Write(PadLeft(ClockText(), 79 - static_cast<int>(row.size()), ' '));
  ClrEol();
}
