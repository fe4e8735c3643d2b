#include "platform/frame_renderer.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"

namespace {

// The PC numbers colours blue-green-red from bit 0, ANSI red-green-blue.
constexpr int AnsiColour(int bios) { return ((bios & 1) << 2) | (bios & 2) | ((bios >> 2) & 1); }

void AppendNumber(int n, std::string* out) {
  char digits[12];
  int len = std::snprintf(digits, sizeof digits, "%d", n);
  out->append(digits, len);
}

int ForegroundParam(uint8_t attr) {
  int fg = attr & 0x0F;
  return (fg & 8 ? 90 : 30) + AnsiColour(fg & 7);
}
int BackgroundParam(uint8_t attr) { return 40 + AnsiColour((attr >> 4) & 7); }

}  // namespace

std::string AttributeSgr(uint8_t attr) {
  std::string s;
  AppendNumber(ForegroundParam(attr), &s);
  s += ';';
  AppendNumber(BackgroundParam(attr), &s);
  if (attr & 0x80) s += ";5";
  return s;
}

void FrameRenderer::MoveTo(int column, int row, std::string* out) {
  if (column == column_ && row == row_) return;
  *out += "\x1b[";
  AppendNumber(row, out);
  if (column != 1) {
    *out += ';';
    AppendNumber(column, out);
  }
  *out += 'H';
  column_ = column;
  row_ = row;
}

void FrameRenderer::SetPen(uint8_t attr, std::string* out) {
  if (pen_known_ && attr == pen_) return;
  *out += "\x1b[";
  if (!pen_known_) {
    // Start from nothing so no bold, underline or reverse of an earlier
    // program survives into our cells.
    *out += "0;";
    AppendNumber(ForegroundParam(attr), out);
    *out += ';';
    AppendNumber(BackgroundParam(attr), out);
    if (attr & 0x80) *out += ";5";
  } else {
    bool first = true;
    auto param = [&](int n) {
      if (!first) *out += ';';
      AppendNumber(n, out);
      first = false;
    };
    if ((attr ^ pen_) & 0x0F) param(ForegroundParam(attr));
    if ((attr ^ pen_) & 0x70) param(BackgroundParam(attr));
    if ((attr ^ pen_) & 0x80) param(attr & 0x80 ? 5 : 25);
  }
  *out += 'm';
  pen_ = attr;
  pen_known_ = true;
}

std::string FrameRenderer::Render(const ScreenCells& cells, const CursorView& cursor) {
  std::string out;
  if (!valid_) {
    pen_known_ = false;
    column_ = row_ = 0;
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const int i = CellIndex(column, row);
      const Cell cell = cells[i];
      if (valid_ && cell == previous_[i]) continue;
      MoveTo(column, row, &out);
      SetPen(cell.attr, &out);
      if (utf8_)
        out += Cp437Utf8(cell.ch);
      else
        out += Cp437ToAscii(cell.ch);
      if (column < kScreenColumns)
        ++column_;
      else
        column_ = 0;
    }
  }
  previous_ = cells;

  const int column = std::clamp(cursor.column, 1, kScreenColumns);
  const int row = std::clamp(cursor.row, 1, kScreenRows);
  MoveTo(column, row, &out);
  if (!valid_ || cursor.visible != cursor_visible_) {
    out += cursor.visible ? "\x1b[?25h" : "\x1b[?25l";
    cursor_visible_ = cursor.visible;
  }
  valid_ = true;
  return out;
}
