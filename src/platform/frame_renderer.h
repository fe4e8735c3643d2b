// Turns frames of the 80x25 text buffer into the ECMA-48 bytes that bring a
// terminal from the previous frame to the new one: only the changed cells,
// cursor moves only where a run of changes breaks, only the SGR parameters
// that change. Pure: it writes nothing itself, so it is testable anywhere.
#pragma once

#include <cstdint>
#include <string>

#include "platform/backend.h"
#include "platform/text_screen.h"

// The SGR parameters of a PC attribute (without the leading ESC [ and the
// final m), e.g. 0x1E -> "93;44". BIOS colour 1 (blue) is ANSI colour 4.
std::string AttributeSgr(uint8_t attr);

class FrameRenderer {
 public:
  // utf8: glyphs as UTF-8; otherwise as ASCII look-alikes.
  explicit FrameRenderer(bool utf8 = true) : utf8_(utf8) {}

  // The bytes that show `cells` with the cursor placed (and shown or hidden)
  // as `cursor` says. Empty when nothing changed. The terminal must have
  // autowrap off; the last cell of the screen is written without scrolling
  // either way.
  std::string Render(const ScreenCells& cells, const CursorView& cursor);

  // The next Render sends every cell, the colours and the cursor, assuming
  // nothing about the terminal (after a clear, a resize or a resume).
  void Invalidate() { valid_ = false; }

 private:
  void MoveTo(int column, int row, std::string* out);
  void SetPen(uint8_t attr, std::string* out);

  bool utf8_;
  bool valid_ = false;  // previous_ and the pen/cursor below describe the terminal
  ScreenCells previous_{};
  bool pen_known_ = false;
  uint8_t pen_ = 0;
  // Where the terminal's cursor is; column 0 when not known (after writing
  // the last column, terminals differ in where they leave it).
  int column_ = 0, row_ = 0;
  bool cursor_visible_ = true;
};
