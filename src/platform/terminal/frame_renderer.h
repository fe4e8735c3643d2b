// Turns frames of the 80x25 text buffer into the ECMA-48 bytes that bring a
// terminal from the previous frame to the new one, as few as it can find:
// only the cells that look different, runs of blanks erased (ECH, EL) in
// the background colour where the terminal keeps it in an erase, the
// cheapest cursor motion (CUP, CUF/CUB/CUU/CUD, CR, LF, BS, RI, or writing a
// few unchanged cells again), only the SGR parameters that change. Nothing
// is drawn or erased outside the 80x25 cells at the terminal's top left,
// however large it is. Pure: it writes nothing itself, so it is testable
// anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/backend.h"
#include "platform/terminal/terminal_description.h"
#include "platform/terminal/text_screen.h"

// The SGR parameters of a PC attribute (without the leading ESC [ and the
// final m) in a colour scheme, e.g. 0x1E -> "93;44" with sixteen colours,
// "1;33;44" with eight, "7;1" in one. BIOS colour 1 (blue) is ANSI colour 4.
// With eight colours the bright half is bold; in one colour a coloured
// background is reverse video and the colours the screens emphasise with
// (red, and the bright ones but light blue, light cyan and dark grey, which
// stand for plain text) are bold.
std::string AttributeSgr(uint8_t attr, ColourScheme scheme = ColourScheme::kSixteen);

class FrameRenderer {
 public:
  // utf8: glyphs as UTF-8; otherwise as ASCII look-alikes. background_erase:
  // the terminal has bce (an erase fills with the background colour set);
  // without it blanks are written as spaces. colours: how the terminal's
  // terminfo says colours are set (terminal_description.h).
  explicit FrameRenderer(bool utf8 = true, bool background_erase = true,
                         ColourScheme colours = ColourScheme::kSixteen)
      : utf8_(utf8), background_erase_(background_erase), scheme_(colours) {
    FindGlyphs();
  }

  // The terminal's width: an erase to the end of the line (EL) is used only
  // where that end is column 80.
  void SetTerminalColumns(int columns) { terminal_columns_ = columns; }
  // How many rows of the screen the terminal shows: 25, or 24 on a
  // terminal of 24 rows, where the bottom row is left out (never drawn,
  // and the cursor kept above it).
  void SetShownRows(int rows) { shown_rows_ = rows < kScreenRows ? rows : kScreenRows; }
  int shown_rows() const { return shown_rows_; }

  // The bytes that show `cells` with the cursor as `cursor` says: placed
  // and shown, or hidden (a hidden cursor is left wherever drawing put it).
  // Empty when nothing visible changed. Two blank cells look the same when
  // their backgrounds and blink agree, whatever their text colour: a blank
  // that blinks shows a bright background on some terminals (urxvt, the
  // Linux console). A blank that does not blink may be shown as an erased
  // cell. The terminal must have autowrap off; the last cell of the screen
  // is written without scrolling either way.
  std::string Render(const ScreenCells& cells, const CursorView& cursor);

  // True for a blank cell in black that does not blink: one that the
  // terminal's default colours could stand for once the program has ended.
  bool BlankOnBlack(Cell cell) const { return Blank(cell) && (cell.attr & 0xF0) == 0; }

  // The next Render sends every cell, the colours and the cursor, assuming
  // nothing about the terminal (after a clear, a resize or a resume).
  void Invalidate() { valid_ = false; }

 private:
  struct Position {
    int column = 0, row = 0;  // 0: not known
  };

  std::string_view Glyph(uint8_t ch) const { return glyphs_[ch]; }
  // Every frame asks these of many cells: the answers for each code, once.
  void FindGlyphs();
  bool Blank(Cell cell) const { return blank_[cell.ch]; }
  bool NeedsPaint(const ScreenCells& cells, int i) const;
  // The cell index of the next cell from i on that needs painting, or -1.
  int NextToPaint(const ScreenCells& cells, int i) const;
  struct MotionPlan;
  static MotionPlan PlanMotion(Position from, int column, int row);
  // The cheapest bytes that take the cursor from `from` to (column, row).
  static std::string Motion(Position from, int column, int row);
  // The bytes that change the pen to attr (all of it when it is not known).
  std::string PenChange(uint8_t attr) const;
  void MoveTo(int column, int row, std::string* out);
  void SetPen(uint8_t attr, std::string* out);
  // Paints the run of blanks that starts at i; returns the index after it.
  int PaintBlanks(const ScreenCells& cells, int i, const CursorView& cursor, std::string* out);
  // Paints the cell at i; returns the next index.
  int PaintCell(const ScreenCells& cells, int i, std::string* out);
  // True when the cell looks right written with that pen.
  bool Suits(Cell cell, uint8_t pen) const;
  // Brings the cursor to (column, row) and the pen to `pen`, by a motion or
  // by writing again a few cells before the target.
  void Approach(const ScreenCells& cells, int column, int row, uint8_t pen, std::string* out);
  // Where the cursor must go after the cell at i-1: the next cell to paint,
  // or the visible cursor, or nowhere (column 0).
  Position NextStop(const ScreenCells& cells, int i, const CursorView& cursor) const;
  // The bytes of going from `from` to `to` (nothing when `to` is nowhere).
  static size_t MotionCost(Position from, Position to);

  bool utf8_;
  std::array<std::string_view, 256> glyphs_{};  // as the terminal is sent each code
  std::array<bool, 256> blank_{};               // the code's glyph is a space
  bool background_erase_;
  ColourScheme scheme_;
  int terminal_columns_ = kScreenColumns;
  int shown_rows_ = kScreenRows;
  bool valid_ = false;  // previous_ and the pen/cursor below describe the terminal
  ScreenCells previous_{};
  bool pen_known_ = false;
  uint8_t pen_ = 0;
  // Where the terminal's cursor is; column 0 when not known (after writing
  // the last column, terminals differ in where they leave it).
  Position at_;
  bool cursor_visible_ = true;
};
