// Bytes the frame renderer sends for the frames the program typically
// presents, against repainting all 2000 cells.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/terminal/frame_renderer.h"
#include "platform/terminal/text_screen.h"

namespace {

// Columns and rows count from 1. Text that passes the right edge is cut, not wrapped: ten
// characters from column 75 fill columns 75 to 80 and the last four are dropped. The row is not
// checked.
void Put(ScreenCells& cells, int column, int row, const char* text, uint8_t attr) {
  for (int i = 0; text[i] && column + i <= kScreenColumns; ++i)
    cells[CellIndex(column + i, row)] = Cell{static_cast<uint8_t>(text[i]), attr};
}

void Fill(ScreenCells& cells, int row, uint8_t ch, uint8_t attr) {
  for (int c = 1; c <= kScreenColumns; ++c) cells[CellIndex(c, row)] = Cell{ch, attr};
}

// A screen laid out like the main screen with a list of areas.
ScreenCells MainScreenLike() {
  ScreenCells cells;
  cells.fill(Cell{' ', 0x70});
  // Fill and Put both overwrite character and attribute, so a row's Fill has to come before the
  // Put that writes on it.
  for (int row : {1, 3, 22, 24}) Fill(cells, row, 205, 0x70);
  Put(cells, 32, 1, "\xB5 ORVANTO v1.01 \xC6", 0x70);
  Fill(cells, 4, ' ', 0x10);
  Put(cells, 26, 4, "- Select An Area To Work On -", 0x1F);
  for (int row = 5; row <= 20; ++row) Fill(cells, row, ' ', 0x07);
  Fill(cells, 21, ' ', 0x10);
  for (int row = 6; row <= 19; ++row) {
    char line[80];
    // Row 6 holds area 1 and row 19 area 14. The text is 47 characters long and ends at column 48;
    // the cells after it keep the blank 0x07 of the Fill above.
    std::snprintf(line, sizeof line, " %3d  File area number %-3d  C:\\SF\\FILES\\AREA%02d\\",
                  row - 5, row - 5, row - 5);
    Put(cells, 2, row, line, row == 6 ? 0x1F : 0x03);
  }
  Fill(cells, 25, ' ', 0x07);
  Put(cells, 2, 25, "Wed Dec 23, 2026    Memory: 512,000", 0x07);
  Put(cells, 69, 25, "05:04:55 pm", 0x0F);
  return cells;
}

}  // namespace

int main() {
  // The same view goes to every Render call, so the cursor adds no difference between frames.
  const CursorView hidden{1, 1, false};
  const ScreenCells first = MainScreenLike();

  std::printf("%-28s %-5s %8s %8s %10s\n", "frame", "mode", "cells", "bytes", "vs full");
  for (bool utf8 : {true, false}) {
    FrameRenderer renderer(utf8);
    const size_t full_first = renderer.Render(first, hidden).size();
    // Without this the second Render would find the frame unchanged and not send it in full. That
    // second size is the 100% of the last column.
    renderer.Invalidate();
    const size_t full = renderer.Render(first, hidden).size();

    ScreenCells row_change = first;  // the highlight moves down one row
    // Columns 2 to 79 are 78 cells a row, and both rows get a new attribute throughout, so the
    // count is 156.
    for (int c = 2; c <= 79; ++c) {
      row_change[CellIndex(c, 6)].attr = 0x03;
      row_change[CellIndex(c, 7)].attr = 0x1F;
    }
    ScreenCells one_row = first;  // one list row rewritten
    Put(one_row, 2, 12, "   7  Another name for it     D:\\CDROM\\DISC07\\        ", 0x03);
    ScreenCells tick = first;  // the clock: 11 cells of row 25
    Put(tick, 69, 25, "05:04 56 pm", 0x0F);
    // Flipping the lowest bit makes all 11 cells differ from the first frame, also where the two
    // texts agree: '0' becomes '1' and 'p' becomes 'q'.
    for (int c = 69; c <= 79; ++c) tick[CellIndex(c, 25)].ch ^= 1;

    auto diff_bytes = [&](const ScreenCells& next) {
      // A fresh renderer is first given the starting frame and that output is dropped, so the size
      // returned is the step to next alone, whatever was measured before.
      FrameRenderer r(utf8);
      r.Render(first, hidden);
      return r.Render(next, hidden).size();
    };
    auto changed = [&](const ScreenCells& next) {
      int n = 0;
      for (int i = 0; i < kScreenCells; ++i) n += !(next[i] == first[i]);
      return n;
    };
    const char* mode = utf8 ? "UTF-8" : "ASCII";
    auto line = [&](const char* what, int cells, size_t bytes) {
      std::printf("%-28s %-5s %8d %8zu %9.1f%%\n", what, mode, cells, bytes,
                  100.0 * static_cast<double>(bytes) / static_cast<double>(full));
    };
    line("full first frame", kScreenCells, full_first);
    line("forced redraw (all cells)", kScreenCells, full);
    line("one row rewritten", changed(one_row), diff_bytes(one_row));
    line("highlight moves one row", changed(row_change), diff_bytes(row_change));
    line("clock tick (row 25)", changed(tick), diff_bytes(tick));
    line("unchanged frame", 0, diff_bytes(first));
  }
  return 0;
}
