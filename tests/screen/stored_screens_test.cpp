#include "screen/stored_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "screen/keys.h"
#include "support/screen_harness.h"

namespace {

// No image ever writes character 0, so a cell still holding it was not drawn.
constexpr Cell kUndrawn{0, 0x5A};

class StoredScreens : public ScreenHarness {
 protected:
  void SetUp() override {
    ScreenHarness::SetUp();
    TextBuffer().fill(kUndrawn);
  }
};

bool Drawn(int column, int row) { return !(TextBuffer()[CellIndex(column, row)] == kUndrawn); }

// Walks an image the way the decoder does, counting the cells each row
// writes, so that a row passing column 80 shows even where the screen would
// hide it by running on into the next row.
std::vector<int> RowWidths(const uint8_t* image, int length) {
  std::vector<int> widths(1, 0);
  for (int i = 0; i < length; ++i) {
    const uint8_t b = image[i];
    if (b >= 32)
      ++widths.back();
    else if (b == 24)
      widths.push_back(0);
    else if (b == 25)
      widths.back() += image[++i] + 1;
    else if (b == 26)
      widths.back() += image[i + 1] + 1, i += 2;
  }
  if (widths.back() == 0) widths.pop_back();  // a closing new-row code
  return widths;
}

TEST_F(StoredScreens, RunOfCharactersAndNewRowKeepTheStartColumn) {
  const uint8_t image[] = {14, 16 + 1, 26, 2, 'A', 24, 'B'};
  DrawCrunched(image, sizeof image, 5, 5);
  for (int c = 5; c <= 7; ++c) {
    EXPECT_EQ(CharAt(c, 5), 'A');
    EXPECT_EQ(AttrAt(c, 5), 0x1E);
  }
  EXPECT_EQ(CharAt(5, 6), 'B');
  EXPECT_EQ(AttrAt(5, 6), 0x1E);
  EXPECT_FALSE(Drawn(8, 5));
  EXPECT_FALSE(Drawn(6, 6));
  EXPECT_FALSE(Drawn(4, 6));
}

TEST_F(StoredScreens, CountByteZeroWritesOneCell) {
  const uint8_t spaces[] = {25, 0, 'x'};
  DrawCrunched(spaces, sizeof spaces, 1, 1);
  EXPECT_EQ(ScreenText(1, 1, 2), " x");
  const uint8_t run[] = {26, 0, 65, 'y'};
  DrawCrunched(run, sizeof run, 1, 2);
  EXPECT_EQ(ScreenText(2, 1, 2), "Ay");
  EXPECT_FALSE(Drawn(3, 1));
  EXPECT_FALSE(Drawn(3, 2));
}

TEST_F(StoredScreens, CountByte255Writes256Cells) {
  const uint8_t image[] = {26, 255, '*'};
  DrawCrunched(image, sizeof image, 1, 1);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(TextBuffer()[i].ch, '*') << i;
  EXPECT_FALSE(Drawn(17, 4));  // cell 256
}

TEST_F(StoredScreens, AttributeCodesChangeOnlyTheirOwnBits) {
  struct Case {
    std::vector<uint8_t> image;
    uint8_t attr;
  } const cases[] = {
      {{'X'}, 0x00},  // decoding starts at attribute 0
      {{14, 'X'}, 0x0E},
      {{16 + 4, 'X'}, 0x40},
      {{14, 16 + 4, 'X'}, 0x4E},
      {{14, 16 + 4, 27, 'X'}, 0xCE},
      {{14, 16 + 4, 27, 27, 'X'}, 0x4E},  // blink toggled twice
      {{27, 14, 16 + 7, 'X'}, 0xFE},      // colours keep the blink bit
      {{16 + 7, 14, 1, 'X'}, 0x71},       // a new foreground keeps the background
      {{14, 16 + 7, 16 + 2, 'X'}, 0x2E},  // a new background keeps the foreground
      {{14, 28, 29, 30, 31, 'X'}, 0x0E},  // 28-31 change nothing
  };
  for (const auto& c : cases) {
    TextBuffer().fill(kUndrawn);
    DrawCrunched(c.image.data(), static_cast<int>(c.image.size()), 10, 10);
    EXPECT_EQ(CharAt(10, 10), 'X');
    EXPECT_EQ(AttrAt(10, 10), c.attr) << "image of " << c.image.size() << " bytes";
    EXPECT_FALSE(Drawn(11, 10));  // no code below 32 writes a cell
  }
}

TEST_F(StoredScreens, DecoderLeavesCursorColoursAndWindowAlone) {
  Window(5, 5, 30, 12);
  GotoXY(3, 4);
  TextColor(13);
  TextBackground(2);
  const ConsoleState before = SaveConsoleState();
  DrawCrunched(NotFoundImage, sizeof NotFoundImage, 1, 1);
  EXPECT_EQ(SaveConsoleState(), before);
  EXPECT_TRUE(Drawn(1, 1));  // screen position, not window position
}

TEST_F(StoredScreens, ErrorFrameFillsExactlyItsBox) {
  EXPECT_EQ(sizeof ErrorFrameImage, 73u);
  EXPECT_EQ(RowWidths(ErrorFrameImage, 73), std::vector<int>(8, 39));
  DrawCrunched(ErrorFrameImage, 73, 20, 9);
  int drawn = 0;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const bool inside = col >= 20 && col <= 58 && row >= 9 && row <= 16;
      EXPECT_EQ(Drawn(col, row), inside) << col << "," << row;
      drawn += Drawn(col, row);
    }
  EXPECT_EQ(drawn, 312);
  EXPECT_EQ(ScreenText(9, 20, 58), "\xDA" + std::string(14, '\xC4') + "\xB4 ERROR \xC3" +
                                       std::string(14, '\xC4') + "\xBF");
  EXPECT_EQ(ScreenText(12, 20, 58), "\xB3" + std::string(37, ' ') + "\xB3");
  EXPECT_EQ(ScreenText(16, 20, 58), "\xC0" + std::string(37, '\xC4') + "\xD9");
  EXPECT_EQ(AttrAt(20, 9), 0x7F);  // light top and left edge
  EXPECT_EQ(AttrAt(37, 9), 0x74);  // ERROR in Red
  EXPECT_EQ(AttrAt(43, 9), 0x7F);
  EXPECT_EQ(AttrAt(58, 9), 0x78);  // dark right edge
  EXPECT_EQ(AttrAt(20, 12), 0x7F);
  EXPECT_EQ(AttrAt(40, 12), 0x7F);
  EXPECT_EQ(AttrAt(58, 12), 0x78);
  EXPECT_EQ(AttrAt(20, 16), 0x7F);
  EXPECT_EQ(AttrAt(21, 16), 0x78);  // dark bottom edge
  EXPECT_EQ(AttrAt(58, 16), 0x78);
}

TEST_F(StoredScreens, NotFoundImageFillsExactlyTheTopTenRows) {
  EXPECT_EQ(sizeof NotFoundImage, 240u);
  EXPECT_EQ(RowWidths(NotFoundImage, 240), std::vector<int>(10, 80));
  DrawCrunched(NotFoundImage, 240, 1, 1);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(Drawn(col, row), row <= 10) << col << "," << row;
  EXPECT_EQ(ScreenText(3, 30, 51), "SFFAREA.DAT NOT FOUND!");
  EXPECT_EQ(ScreenText(5, 9, 71),
            "Please run this program from the same directory as SFFAREA.DAT.");
  EXPECT_EQ(ScreenText(7, 16, 64), "This is the directory where SPITFIRE.EXE resides.");
  EXPECT_EQ(ScreenText(9, 30, 50), "Remedy and try again.");
  EXPECT_EQ(AttrAt(30, 3), 0x70);
  EXPECT_EQ(AttrAt(1, 1), 0x78);  // dark top and left edge
  EXPECT_EQ(AttrAt(80, 1), 0x7F);
  EXPECT_EQ(AttrAt(1, 5), 0x78);
  EXPECT_EQ(AttrAt(80, 5), 0x7F);  // light right and bottom edge
  EXPECT_EQ(AttrAt(2, 10), 0x7F);
  EXPECT_EQ(CharAt(1, 10), 0xC0);
  EXPECT_EQ(CharAt(80, 10), 0xD9);
}

TEST_F(StoredScreens, ExitImageStaysInRowsOneToTwentyAndInsideEightyColumns) {
  EXPECT_EQ(sizeof ExitImage, 714u);
  const std::vector<int> widths = RowWidths(ExitImage, 714);
  EXPECT_LE(widths.size(), 20u);
  for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_LE(widths[i], 80) << "row " << i + 1;
  DrawCrunched(ExitImage, 714, 1, 1);
  EXPECT_TRUE(Drawn(1, 1));
  for (int row = 21; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) EXPECT_FALSE(Drawn(col, row)) << col << "," << row;
  EXPECT_NE(ScreenText(11).find("File area maintenance for Spitfire hosts"), std::string::npos)
      << ScreenDump();
  EXPECT_NE(ScreenText(17).find("Thank you for using ORVANTO."), std::string::npos);
}

TEST_F(StoredScreens, ExitScreenIsTheBannerOnBlackWithTheCursorBelowIt) {
  TextBackground(4);
  ShowExitScreen();
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 22);
  for (int row = 21; row <= 25; ++row) {
    EXPECT_EQ(ScreenText(row), std::string(80, ' '));
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(AttrAt(col, row) & 0x70, 0) << col << "," << row;
  }
  EXPECT_NE(ScreenText(17).find("Thank you for using ORVANTO."), std::string::npos);
  EXPECT_TRUE(keys.last_frame() == TextBuffer());  // shown before the program ends
}

TEST_F(StoredScreens, NotFoundScreenEndsTheProgramWithCodeZero) {
  TextBackground(4);
  try {
    ShowNotFoundScreen();
    FAIL() << "returned";
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(end.report, "");
  }
  EXPECT_EQ(ScreenText(3, 30, 51), "SFFAREA.DAT NOT FOUND!");
  for (int row = 11; row <= 25; ++row) {
    EXPECT_EQ(ScreenText(row), std::string(80, ' '));
    EXPECT_EQ(AttrAt(1, row), 0x07);
  }
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 12);
  EXPECT_TRUE(keys.last_frame() == TextBuffer());
}

class ErrorBox : public ScreenHarness {
 protected:
  void SetUp() override {
    ScreenHarness::SetUp();
    FillWithPattern();
    Window(2, 6, 79, 19);
    GotoXY(7, 4);
    TextColor(14);
    TextBackground(1);
  }
};

TEST_F(ErrorBox, ShowsCentredLinesAndTheKeyPromptInTheFrame) {
  const ScreenCells before = TextBuffer();
  keys.AddChar('x');
  ShowErrorBox("C:\\SF\\FILES\\", "Does Not Exist!");
  const ScreenCells& shown = keys.last_frame();
  EXPECT_EQ(FrameText(shown, 12, 21, 57),
            std::string(12, ' ') + "C:\\SF\\FILES\\" + std::string(13, ' '));
  EXPECT_EQ(FrameText(shown, 13, 21, 57),
            std::string(11, ' ') + "Does Not Exist!" + std::string(11, ' '));
  EXPECT_EQ(FrameText(shown, 16, 20, 58),
            "\xC0" + std::string(12, '\xC4') + "[ Hit a Key ]" + std::string(12, '\xC4') + "\xD9");
  EXPECT_EQ(shown[CellIndex(21, 12)].attr, 0x70);
  EXPECT_EQ(shown[CellIndex(57, 13)].attr, 0x70);
  EXPECT_EQ(shown[CellIndex(21, 16)].attr, 0x78);
  EXPECT_EQ(shown[CellIndex(20, 16)].attr, 0x7F);  // the frame's own corner stays
  EXPECT_EQ(FrameText(shown, 9, 36, 42), " ERROR ");
  // The shadow: row 8 from column 23 to 60, and columns 59-61 of rows 8-15,
  // dark grey over the characters that were there.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const bool box = col >= 20 && col <= 58 && row >= 9 && row <= 16;
      const bool shadow =
          (row == 8 && col >= 23 && col <= 60) || (row >= 8 && row <= 15 && col >= 59 && col <= 61);
      const Cell& cell = shown[CellIndex(col, row)];
      if (shadow && !box) {
        EXPECT_EQ(cell.attr, 8) << col << "," << row;
        EXPECT_EQ(cell.ch, before[CellIndex(col, row)].ch) << col << "," << row;
      } else if (!box) {
        EXPECT_EQ(cell, before[CellIndex(col, row)]) << col << "," << row;
      }
    }
}

TEST_F(ErrorBox, LeavesScreenWindowCursorAndColoursAsTheyWere) {
  const ScreenCells before = TextBuffer();
  const ConsoleState state = SaveConsoleState();
  const uint8_t shape = CursorShapeStart();
  keys.AddChar(13);
  ShowErrorBox("first", "second");
  EXPECT_EQ(ScreenDifferences(before, TextBuffer()), "");
  EXPECT_EQ(SaveConsoleState(), state);
  EXPECT_EQ(CursorShapeStart(), shape);
  EXPECT_TRUE(keys.script_done());
}

TEST_F(ErrorBox, ConsumesAnExtendedKeyWhole) {
  keys.AddExtended(scan::kUp);
  keys.AddChar('q');
  ShowErrorBox("a", "b");
  EXPECT_EQ(ReadKeyCode(), 'Q');
}

TEST_F(ErrorBox, LongLineShowsItsMiddle) {
  std::string line;
  for (int i = 0; i < 45; ++i) line += static_cast<char>('A' + i % 26);
  keys.AddChar(' ');
  ShowErrorBox(line, "");
  EXPECT_EQ(FrameText(keys.last_frame(), 12, 21, 57), line.substr(4, 37));
  EXPECT_EQ(FrameText(keys.last_frame(), 13, 21, 57), std::string(37, ' '));
}

}  // namespace
