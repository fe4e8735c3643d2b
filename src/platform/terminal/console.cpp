#include "platform/terminal/console.h"

#include <algorithm>
#include <cstring>

#include "platform/terminal/text_screen.h"

namespace {

ConsoleWindow g_window;
int g_column = 1, g_row = 1;  // screen position of the cursor
uint8_t g_attr = 0x07;
uint8_t g_shape_start = 6, g_shape_end = 7;

void ScrollUp(const ConsoleWindow& w) {
  ScreenCells& cells = TextBuffer();
  for (int row = w.top; row < w.bottom; ++row)
    std::copy_n(&cells[CellIndex(w.left, row + 1)], w.right - w.left + 1, &cells[CellIndex(w.left, row)]);
  std::fill_n(&cells[CellIndex(w.left, w.bottom)], w.right - w.left + 1, Cell{' ', g_attr});
}

void NextLine() {
  g_column = g_window.left;
  if (g_row < g_window.bottom)
    ++g_row;
  else
    ScrollUp(g_window);
}

}  // namespace

ScreenCells& TextBuffer() {
  static ScreenCells cells{};
  return cells;
}

void Window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows || left > right ||
      top > bottom)
    return;
  g_window = {left, top, right, bottom};
  g_column = left;
  g_row = top;
}

ConsoleWindow CurrentWindow() { return g_window; }

void GotoXY(int x, int y) {
  int column = g_window.left + x - 1, row = g_window.top + y - 1;
  if (x < 1 || y < 1 || column > g_window.right || row > g_window.bottom) return;
  g_column = column;
  g_row = row;
}

int WhereX() { return g_column - g_window.left + 1; }
int WhereY() { return g_row - g_window.top + 1; }
int CursorColumn() { return g_column; }
int CursorRow() { return g_row; }

void TextColor(int colour) {
  g_attr = static_cast<uint8_t>((g_attr & 0x70) | (colour & 0x0F) | (colour >= 16 ? 0x80 : 0));
}

void TextBackground(int colour) {
  g_attr = static_cast<uint8_t>((g_attr & 0x8F) | ((colour & 0x07) << 4));
}

uint8_t TextAttr() { return g_attr; }
void SetTextAttr(uint8_t attr) { g_attr = attr; }

void ClrScr() {
  ScreenCells& cells = TextBuffer();
  // The window's first row is filled, and copied to the others.
  const int width = g_window.right - g_window.left + 1;
  if (width > 0 && g_window.top <= g_window.bottom) {
    Cell* first = &cells[CellIndex(g_window.left, g_window.top)];
    std::fill_n(first, width, Cell{' ', g_attr});
    for (int row = g_window.top + 1; row <= g_window.bottom; ++row)
      std::memcpy(&cells[CellIndex(g_window.left, row)], first, static_cast<size_t>(width) * sizeof(Cell));
  }
  g_column = g_window.left;
  g_row = g_window.top;
}

void ClrEol() {
  std::fill_n(&TextBuffer()[CellIndex(g_column, g_row)], g_window.right - g_column + 1,
              Cell{' ', g_attr});
}

void InsLine() {
  ScreenCells& cells = TextBuffer();
  int width = g_window.right - g_window.left + 1;
  for (int row = g_window.bottom; row > g_row; --row)
    std::copy_n(&cells[CellIndex(g_window.left, row - 1)], width, &cells[CellIndex(g_window.left, row)]);
  std::fill_n(&cells[CellIndex(g_window.left, g_row)], width, Cell{' ', g_attr});
}

void WriteChar(uint8_t ch) {
  TextBuffer()[CellIndex(g_column, g_row)] = Cell{ch, g_attr};
  if (++g_column > g_window.right) NextLine();
}

void Write(std::string_view bytes) {
  for (char c : bytes) WriteChar(static_cast<uint8_t>(c));
}

void WriteLn() { NextLine(); }

ConsoleState SaveConsoleState() { return {g_window, g_column, g_row, g_attr}; }

void RestoreConsoleState(const ConsoleState& state) {
  g_window = state.window;
  g_column = state.cursor_column;
  g_row = state.cursor_row;
  g_attr = state.attr;
}

void SetCursorShape(uint8_t start, uint8_t end) {
  g_shape_start = start;
  g_shape_end = end;
}
uint8_t CursorShapeStart() { return g_shape_start; }
uint8_t CursorShapeEnd() { return g_shape_end; }
bool CursorVisible() { return (g_shape_start & 0x20) == 0; }

void ResetConsole() {
  g_window = ConsoleWindow{};
  g_column = g_row = 1;
  g_attr = 0x07;
  g_shape_start = 6;
  g_shape_end = 7;
}
