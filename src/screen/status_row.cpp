#include "screen/status_row.h"

#include "platform/clock.h"
#include "platform/system_info.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "platform/terminal/backend.h"
#include "screen/primitives.h"
#include "text/format.h"

namespace {

struct Lamp {
  int column;
  const char* label;
  uint8_t bits;  // lit while any of these shift-state bits is set
};

constexpr Lamp kLamps[] = {
    {8, "CAPS", shift_bit::kCapsLock},
    {23, "NUM", shift_bit::kNumLock},
    {38, "SHIFT", shift_bit::kRightShift | shift_bit::kLeftShift},
    {53, "ALT", shift_bit::kAlt},
    {68, "CTRL", shift_bit::kCtrl},
};

// The row's date and memory figure as last made, and what they were made
// from: they are painted in every wait of the screens, and change once a
// day or when the heap does.
struct DateAndMemory {
  int year = -1, month = 0, day = 0;
  uint32_t memory = 0;
  Text text;
};

const Text& DateAndMemoryText() {
  static DateAndMemory known;
  const ClockReading now = Now();
  const uint32_t memory = FreeMemoryBytes();
  if (now.year != known.year || now.month != known.month || now.day != known.day ||
      memory != known.memory)
    known = {now.year, now.month, now.day, memory,
             " " + LongDate() + "   Free Memory: " + ThousandsText(memory)};
  return known.text;
}

}  // namespace

void SetListWindow() { Window(kListLeft, kListTop, kListRight, kListBottom); }

void PaintShiftLamps() {
  TextBackground(kLightGray);
  const uint8_t state = ShiftFlags();
  for (const Lamp& lamp : kLamps) {
    GotoXY(lamp.column, 3);
    TextColor((state & lamp.bits) != 0 ? kRed : kDarkGray);
    Write(lamp.label);
  }
}

void PaintDateMemoryClockRow(bool cd_rom) {
  TextColor(kWhite);
  TextBackground(kBlue);
  GotoXY(1, 25);
  const Text& row = DateAndMemoryText();
  Write(row);
  static constexpr std::string_view kCdRom = "<CD-Rom Area>";
  int used = static_cast<int>(row.size());
  if (cd_rom) {
    Write("   ");
    TextColor(kLightGreen);
    TextBackground(kBlack);
    Write(kCdRom);
    TextColor(kWhite);
    TextBackground(kBlue);
    used = static_cast<int>((row + "   " + kCdRom).size());
  }
  Write(PadLeft(ClockText(), 79 - used, ' '));
  ClrEol();
}
