#include "screen/primitives.h"

#include <algorithm>

#include "platform/terminal/backend.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"

namespace {

// The buffer primitives take the cursor as the console reports it (relative
// to the window) and use it as a screen position; the screens rely on this
// and make the whole screen the window before drawing at exact places.
int AnchorCell() { return CellIndex(WhereX(), WhereY()); }

// Callers keep their runs inside the screen; a run that would pass the last
// cell is cut there rather than written past the buffer.
int ClippedCount(int first, int count) {
  if (first < 0 || first >= kScreenCells || count <= 0) return 0;
  return std::min(count, kScreenCells - first);
}

constexpr uint8_t kTopLeft = 213, kTopRight = 184, kBottomLeft = 212, kBottomRight = 190;
constexpr uint8_t kHorizontal = 205, kVertical = 179;

void FrameRow(int x0, int width, uint16_t attr_high, uint8_t left, uint8_t middle, uint8_t right) {
  const int y = WhereY();
  FillCells(attr_high | left, 1);
  GotoXY(x0 + 1, y);
  FillCells(attr_high | middle, width - 2);
  GotoXY(x0 + width - 1, y);
  FillCells(attr_high | right, 1);
}

}  // namespace

void FillCells(uint16_t cell, int count) {
  const int first = AnchorCell();
  const Cell value{static_cast<uint8_t>(cell & 0xFF), static_cast<uint8_t>(cell >> 8)};
  std::fill_n(TextBuffer().begin() + first, ClippedCount(first, count), value);
}

void DrawFrame(int height, int width) {
  const int x0 = WhereX();
  const uint16_t attr_high = static_cast<uint16_t>(TextAttr() << 8);
  FrameRow(x0, width, attr_high, kTopLeft, kHorizontal, kTopRight);
  while (height > 2) {
    GotoXY(x0, WhereY() + 1);
    FrameRow(x0, width, attr_high, kVertical, ' ', kVertical);
    --height;
  }
  GotoXY(x0, WhereY() + 1);
  FrameRow(x0, width, attr_high, kBottomLeft, kHorizontal, kBottomRight);
}

void SetAttributes(uint8_t attr, int count) {
  const int first = AnchorCell();
  ScreenCells& cells = TextBuffer();
  const int n = ClippedCount(first, count);
  for (int i = 0; i < n; ++i) cells[first + i].attr = attr;
}

void ShadeBlock(uint8_t attr, int rows, int columns) {
  const int x = WhereX(), y = WhereY();
  for (int r = 0; r < rows; ++r) {
    GotoXY(x, y + r);
    SetAttributes(attr, columns);
  }
}

ScreenSave SaveScreenRect(int rows, int columns) {
  ScreenSave save;
  save.rows = rows;
  save.columns = columns;
  save.cells.assign(static_cast<std::size_t>(std::max(rows, 0)) * std::max(columns, 0), Cell{});
  const ScreenCells& cells = TextBuffer();
  int from = AnchorCell();
  for (int r = 0; r < rows; ++r, from += kScreenColumns) {
    const int n = ClippedCount(from, columns);
    std::copy_n(cells.begin() + (n > 0 ? from : 0), n, save.cells.begin() + r * columns);
  }
  return save;
}

void RestoreScreenRect(int rows, int columns, const ScreenSave& save) {
  // A block is only ever put back with the shape it was taken in; a caller
  // that mixes them up gets no more than the block holds.
  rows = std::min(rows, save.rows);
  columns = std::min(columns, save.columns);
  ScreenCells& cells = TextBuffer();
  int to = AnchorCell();
  for (int r = 0; r < rows; ++r, to += kScreenColumns) {
    const int n = ClippedCount(to, columns);
    std::copy_n(save.cells.begin() + r * save.columns, n, cells.begin() + (n > 0 ? to : 0));
  }
}

uint8_t ShiftFlags() { return ShiftState(); }
bool ShiftDown() {
  return (ShiftFlags() & (shift_bit::kRightShift | shift_bit::kLeftShift)) != 0;
}
bool CtrlDown() { return (ShiftFlags() & shift_bit::kCtrl) != 0; }
bool AltDown() { return (ShiftFlags() & shift_bit::kAlt) != 0; }
bool NumLockOn() { return (ShiftFlags() & shift_bit::kNumLock) != 0; }
bool CapsLockOn() { return (ShiftFlags() & shift_bit::kCapsLock) != 0; }

// Bit 5 of the start line switches the cursor off; the end line stays.
void HideCursor() { SetCursorShape(32, CursorShapeEnd()); }
void ShowCursor() { SetCursorShape(6, 7); }

void Beep() { SoundBell(); }

WholeScreenSave::WholeScreenSave() : caller_(SaveConsoleState()) {
  Window(1, 1, kScreenColumns, kScreenRows);
  cells_ = SaveScreenRect(kScreenRows, kScreenColumns);
}

WholeScreenSave::~WholeScreenSave() {
  Window(1, 1, kScreenColumns, kScreenRows);
  RestoreScreenRect(kScreenRows, kScreenColumns, cells_);
  RestoreConsoleState(caller_);
}

void CastShadow(int column, int row, int width, int side_column, int side_width, int last_row) {
  constexpr uint8_t kShadow = 8;  // DarkGray on Black
  GotoXY(column, row);
  SetAttributes(kShadow, width);
  for (int r = row; r <= last_row; ++r) {
    GotoXY(side_column, r);
    SetAttributes(kShadow, side_width);
  }
}
