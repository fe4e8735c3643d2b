#include "support/screen_harness.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/system_info.h"
#include "platform/terminal/console.h"
#include "platform/runtime_stop.h"

namespace {

[[noreturn]] void ThrowProgramEnded(int code, const std::string& report) {
  throw ProgramEnded(code, report);
}

}  // namespace

void StartHeadlessScreens(HeadlessBackend& keys) {
  ResetConsole();
  TextBuffer().fill(Cell{' ', 0x07});
  SetFixedClock(1996, 7, 3, 13, 5, 9, 20);
  FixFreeMemoryFigure(412'320);
  SetBackend(&keys);
  SetProgramEndHook(ThrowProgramEnded);
}

void StopHeadlessScreens() {
  SetProgramEndHook(nullptr);
  SetBackend(nullptr);
  UseSystemClock();
  FixFreeMemoryFigure(-1);
}

void ScreenHarness::SetUp() { StartHeadlessScreens(keys); }

void ScreenHarness::TearDown() { StopHeadlessScreens(); }

std::string FrameText(const ScreenCells& cells, int row, int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(cells[CellIndex(c, row)].ch);
  return s;
}

std::string ScreenText(int row, int from, int to) { return FrameText(TextBuffer(), row, from, to); }

void FillWithPattern() {
  ScreenCells& cells = TextBuffer();
  for (int i = 0; i < kScreenCells; ++i)
    cells[i] = Cell{static_cast<uint8_t>('a' + i % 26), static_cast<uint8_t>(0x17 + i % 7)};
}

uint8_t AttrAt(int column, int row) { return TextBuffer()[CellIndex(column, row)].attr; }
uint8_t CharAt(int column, int row) { return TextBuffer()[CellIndex(column, row)].ch; }

std::string ScreenDump() {
  std::string s;
  for (int row = 1; row <= kScreenRows; ++row) s += ScreenText(row) + "\n";
  return s;
}

std::string ScreenDifferences(const ScreenCells& before, const ScreenCells& after) {
  std::string out;
  int shown = 0;
  for (int i = 0; i < kScreenCells && shown < 20; ++i) {
    if (before[i] == after[i]) continue;
    char line[96];
    std::snprintf(line, sizeof line, "(%d,%d) %02X/%02X -> %02X/%02X\n", i % 80 + 1, i / 80 + 1,
                  before[i].ch, before[i].attr, after[i].ch, after[i].attr);
    out += line;
    ++shown;
  }
  return out;
}
