#include "screen/primitives.h"

#include <gtest/gtest.h>

#include "platform/terminal/console.h"
#include "support/screen_harness.h"

namespace {

class Primitives : public ScreenHarness {};

// Fills the screen with a pattern that differs in every cell.
void PaintPattern() {
  ScreenCells& cells = TextBuffer();
  for (int i = 0; i < kScreenCells; ++i)
    cells[i] = Cell{static_cast<uint8_t>(33 + i % 90), static_cast<uint8_t>(i % 251)};
}

TEST_F(Primitives, FillCellsRunsOnIntoTheNextRow) {
  GotoXY(79, 3);
  FillCells(0x1E41, 4);
  for (int c : {79, 80}) EXPECT_EQ(CharAt(c, 3), 'A');
  for (int c : {1, 2}) EXPECT_EQ(CharAt(c, 4), 'A');
  EXPECT_EQ(AttrAt(2, 4), 0x1E);
  EXPECT_EQ(CharAt(3, 4), ' ');
  EXPECT_EQ(CharAt(78, 3), ' ');
  EXPECT_EQ(WhereX(), 79);  // the cursor does not move
  EXPECT_EQ(WhereY(), 3);
}

TEST_F(Primitives, FillCellsStopsAtTheLastCellOfTheScreen) {
  GotoXY(79, 25);
  FillCells(0x0741, 10);
  EXPECT_EQ(CharAt(79, 25), 'A');
  EXPECT_EQ(CharAt(80, 25), 'A');
  EXPECT_EQ(CharAt(1, 1), ' ');
}

TEST_F(Primitives, BufferWritesUseTheWindowRelativeCursorAsScreenPosition) {
  Window(11, 6, 40, 20);
  GotoXY(3, 2);
  FillCells(0x0742, 1);
  EXPECT_EQ(CharAt(3, 2), 'B');
  EXPECT_EQ(CharAt(13, 7), ' ');
}

TEST_F(Primitives, DrawFrameCoversItsRectangleAndEndsOnTheBottomRightCorner) {
  TextColor(14);
  TextBackground(1);
  GotoXY(20, 8);
  DrawFrame(10, 40);
  EXPECT_EQ(WhereX(), 59);
  EXPECT_EQ(WhereY(), 17);
  EXPECT_EQ(ScreenText(8, 20, 59), "\xD5" + std::string(38, '\xCD') + "\xB8");
  for (int row = 9; row <= 16; ++row)
    EXPECT_EQ(ScreenText(row, 20, 59), "\xB3" + std::string(38, ' ') + "\xB3") << row;
  EXPECT_EQ(ScreenText(17, 20, 59), "\xD4" + std::string(38, '\xCD') + "\xBE");
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const bool inside = row >= 8 && row <= 17 && col >= 20 && col <= 59;
      EXPECT_EQ(AttrAt(col, row), inside ? 0x1E : 0x07) << col << "," << row;
      if (!inside) {
        EXPECT_EQ(CharAt(col, row), ' ') << col << "," << row;
      }
    }
}

TEST_F(Primitives, DrawFrameOfHeightOneOrTwoDrawsTopAndBottomRows) {
  for (int height : {1, 2}) {
    TextBuffer().fill(Cell{' ', 0x07});
    GotoXY(5, 3);
    DrawFrame(height, 4);
    EXPECT_EQ(ScreenText(3, 5, 8), "\xD5\xCD\xCD\xB8") << height;
    EXPECT_EQ(ScreenText(4, 5, 8), "\xD4\xCD\xCD\xBE") << height;
    EXPECT_EQ(ScreenText(5, 5, 8), "    ") << height;
    EXPECT_EQ(WhereX(), 8);
    EXPECT_EQ(WhereY(), 4);
  }
}

TEST_F(Primitives, DrawFrameOfWidthTwoHasOnlyCorners) {
  GotoXY(1, 1);
  DrawFrame(3, 2);
  EXPECT_EQ(ScreenText(1, 1, 3), "\xD5\xB8 ");
  EXPECT_EQ(ScreenText(2, 1, 3), "\xB3\xB3 ");
  EXPECT_EQ(ScreenText(3, 1, 3), "\xD4\xBE ");
}

TEST_F(Primitives, SetAttributesKeepsTheCharacters) {
  PaintPattern();
  const ScreenCells before = TextBuffer();
  GotoXY(70, 2);
  SetAttributes(0x4F, 15);
  for (int i = 0; i < kScreenCells; ++i) {
    const bool changed = i >= CellIndex(70, 2) && i < CellIndex(70, 2) + 15;
    EXPECT_EQ(TextBuffer()[i].ch, before[i].ch);
    EXPECT_EQ(TextBuffer()[i].attr, changed ? 0x4F : before[i].attr) << i;
  }
}

TEST_F(Primitives, ShadeBlockOverTheWholeScreenDimsEveryCellAndKeepsCharacters) {
  PaintPattern();
  const ScreenCells before = TextBuffer();
  GotoXY(1, 1);
  ShadeBlock(8, 25, 80);
  for (int i = 0; i < kScreenCells; ++i) {
    EXPECT_EQ(TextBuffer()[i].ch, before[i].ch);
    EXPECT_EQ(TextBuffer()[i].attr, 8);
  }
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(Primitives, ShadeBlockShadesOnlyItsRectangle) {
  GotoXY(66, 9);
  ShadeBlock(8, 6, 2);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const bool inside = row >= 9 && row <= 14 && col >= 66 && col <= 67;
      EXPECT_EQ(AttrAt(col, row), inside ? 8 : 7) << col << "," << row;
    }
  EXPECT_EQ(WhereX(), 66);
  EXPECT_EQ(WhereY(), 14);
}

TEST_F(Primitives, WholeScreenSaveIs4000BytesAndRestoresExactly) {
  PaintPattern();
  const ScreenCells before = TextBuffer();
  GotoXY(1, 1);
  ScreenSave save = SaveScreenRect(25, 80);
  EXPECT_EQ(save.size_bytes(), 4000);
  TextBuffer().fill(Cell{'#', 0x4E});
  GotoXY(1, 1);
  RestoreScreenRect(25, 80, save);
  EXPECT_EQ(ScreenDifferences(before, TextBuffer()), "");
}

TEST_F(Primitives, RectangleSaveRestoresOnlyItsCellsAtTheCursor) {
  PaintPattern();
  const ScreenCells before = TextBuffer();
  GotoXY(10, 5);
  ScreenSave save = SaveScreenRect(3, 4);
  EXPECT_EQ(save.size_bytes(), 24);
  EXPECT_EQ(save.cells[0], before[CellIndex(10, 5)]);
  EXPECT_EQ(save.cells[4], before[CellIndex(10, 6)]);  // row after row
  EXPECT_EQ(save.cells[11], before[CellIndex(13, 7)]);
  TextBuffer().fill(Cell{'#', 0x4E});
  GotoXY(10, 5);
  RestoreScreenRect(3, 4, save);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const bool inside = row >= 5 && row <= 7 && col >= 10 && col <= 13;
      const Cell expected = inside ? before[CellIndex(col, row)] : Cell{'#', 0x4E};
      EXPECT_EQ(TextBuffer()[CellIndex(col, row)], expected) << col << "," << row;
    }
}

TEST_F(Primitives, ShiftFlagsAreReadAfreshAndSplitIntoLamps) {
  struct Case {
    uint8_t state;
    bool shift, ctrl, alt, num, caps;
  } const cases[] = {
      {0x00, false, false, false, false, false}, {0x01, true, false, false, false, false},
      {0x02, true, false, false, false, false},  {0x04, false, true, false, false, false},
      {0x08, false, false, true, false, false},  {0x20, false, false, false, true, false},
      {0x40, false, false, false, false, true},  {0x10, false, false, false, false, false},
      {0x6F, true, true, true, true, true},
  };
  for (const auto& c : cases) {
    keys.SetShiftState(c.state);
    EXPECT_EQ(ShiftFlags(), c.state);
    EXPECT_EQ(ShiftDown(), c.shift) << int(c.state);
    EXPECT_EQ(CtrlDown(), c.ctrl) << int(c.state);
    EXPECT_EQ(AltDown(), c.alt) << int(c.state);
    EXPECT_EQ(NumLockOn(), c.num) << int(c.state);
    EXPECT_EQ(CapsLockOn(), c.caps) << int(c.state);
  }
}

TEST_F(Primitives, CursorShapeHidesWithBitFiveAndShowsAsLinesSixToSeven) {
  HideCursor();
  EXPECT_EQ(CursorShapeStart(), 32);
  EXPECT_FALSE(CursorVisible());
  ShowCursor();
  EXPECT_EQ(CursorShapeStart(), 6);
  EXPECT_EQ(CursorShapeEnd(), 7);
  EXPECT_TRUE(CursorVisible());
}

TEST_F(Primitives, BeepSoundsTheBellOnce) {
  Beep();
  EXPECT_EQ(keys.beeps(), 1);
}

}  // namespace
