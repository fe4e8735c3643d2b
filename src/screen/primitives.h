// The buffer primitives every screen is built from: cell writes at the
// cursor, frames, attribute runs, screen save and restore, the cursor shape,
// the shift lamps and the error tone.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/terminal/text_screen.h"

// Cell = attribute * 256 + character, count cells from the cursor onward.
void FillCells(uint16_t cell, int count);
// A box whose top-left corner is the cursor, in the text attribute; the
// cursor ends on its bottom-right corner.
void DrawFrame(int height, int width);
void SetAttributes(uint8_t attr, int count);
void ShadeBlock(uint8_t attr, int rows, int columns);

// A copy of rows x columns cells taken at the cursor; owned by the caller.
struct ScreenSave {
  int rows = 0, columns = 0;
  std::vector<Cell> cells;
  int size_bytes() const { return rows * columns * 2; }
};
ScreenSave SaveScreenRect(int rows, int columns);
void RestoreScreenRect(int rows, int columns, const ScreenSave& save);

// What every pop-up over the whole screen does around itself: remembers the
// caller's window, cursor and colours, makes the whole screen the window and
// saves all 2000 cells; on leaving scope puts the cursor at (1,1), restores
// the cells and then the caller's window, cursor and colours.
class WholeScreenSave {
 public:
  WholeScreenSave();
  ~WholeScreenSave();
  WholeScreenSave(const WholeScreenSave&) = delete;
  WholeScreenSave& operator=(const WholeScreenSave&) = delete;

 private:
  ConsoleState caller_;
  ScreenSave cells_;
};

// A box's shadow in DarkGray on Black, characters kept: `width` cells of
// `row` from `column`, and `side_width` cells from `side_column` on every
// row from `row` to `last_row`. Screen positions; the whole screen must be
// the window.
void CastShadow(int column, int row, int width, int side_column, int side_width, int last_row);

uint8_t ShiftFlags();
bool ShiftDown();
bool CtrlDown();
bool AltDown();
bool NumLockOn();
bool CapsLockOn();

void HideCursor();
void ShowCursor();
void Beep();
