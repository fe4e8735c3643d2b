#include "platform/terminal/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/text_screen.h"

namespace {

std::string RowText(int row, int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(TextBuffer()[CellIndex(c, row)].ch);
  return s;
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    ClrScr();
  }
};

TEST_F(ConsoleTest, CursorIsRelativeToTheWindow) {
  Window(2, 6, 79, 19);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  GotoXY(5, 3);
  EXPECT_EQ(CursorColumn(), 6);
  EXPECT_EQ(CursorRow(), 8);
  GotoXY(79, 1);  // outside the 78-column window: ignored
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 3);
}

TEST_F(ConsoleTest, WriteWrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  Window(10, 5, 14, 6);  // 5 columns, 2 rows
  Write("abcdefghij");
  // 'abcde' went to row 5, 'fghij' to row 6, and writing the last column of
  // the bottom row wrapped, so the window scrolled once.
  EXPECT_EQ(RowText(5, 10, 14), "fghij");
  EXPECT_EQ(RowText(6, 10, 14), "     ");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
  EXPECT_EQ(RowText(5, 9, 9), " ");  // nothing outside the window
}

TEST_F(ConsoleTest, WriteLnScrollsOnlyAtTheBottomRow) {
  Window(1, 1, 80, 3);
  Write("one");
  WriteLn();
  Write("two");
  WriteLn();
  Write("three");
  EXPECT_EQ(RowText(3, 1, 5), "three");
  WriteLn();
  EXPECT_EQ(RowText(1, 1, 3), "two");
  EXPECT_EQ(RowText(2, 1, 5), "three");
  EXPECT_EQ(WhereY(), 3);
}

TEST_F(ConsoleTest, InsLineMovesTheRowsBelowDownAndLosesTheLast) {
  Window(1, 1, 80, 3);
  Write("a");
  GotoXY(1, 2);
  Write("b");
  GotoXY(1, 3);
  Write("c");
  GotoXY(1, 1);
  TextBackground(1);
  InsLine();
  EXPECT_EQ(RowText(1, 1, 1), " ");
  EXPECT_EQ(TextBuffer()[CellIndex(1, 1)].attr, 0x17);
  EXPECT_EQ(RowText(2, 1, 1), "a");
  EXPECT_EQ(RowText(3, 1, 1), "b");
}

TEST_F(ConsoleTest, ClrScrClearsOnlyTheWindowInTheTextAttribute) {
  Write(std::string(2000 - 1, 'x'));
  Window(2, 6, 79, 19);
  TextBackground(0);
  TextColor(3);
  ClrScr();
  EXPECT_EQ(TextBuffer()[CellIndex(2, 6)], (Cell{' ', 0x03}));
  EXPECT_EQ(TextBuffer()[CellIndex(79, 19)], (Cell{' ', 0x03}));
  EXPECT_EQ(TextBuffer()[CellIndex(1, 6)].ch, 'x');
  EXPECT_EQ(TextBuffer()[CellIndex(80, 19)].ch, 'x');
  EXPECT_EQ(TextBuffer()[CellIndex(2, 20)].ch, 'x');
}

TEST_F(ConsoleTest, ColoursFollowTheCrtRules) {
  SetTextAttr(0);
  TextColor(143);  // 16 or more blinks
  EXPECT_EQ(TextAttr(), 0x8F);
  TextBackground(15);  // taken modulo 8
  EXPECT_EQ(TextAttr(), 0xFF);
  TextColor(4);
  EXPECT_EQ(TextAttr(), 0x74);
}

TEST_F(ConsoleTest, ClrEolStopsAtTheWindowEdge) {
  Write(std::string(80, 'x'));
  Window(1, 1, 40, 25);
  GotoXY(30, 1);
  ClrEol();
  EXPECT_EQ(RowText(1, 29, 29), "x");
  EXPECT_EQ(RowText(1, 30, 40), std::string(11, ' '));
  EXPECT_EQ(RowText(1, 41, 41), "x");
}

}  // namespace
