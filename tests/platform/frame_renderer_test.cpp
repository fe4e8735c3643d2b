#include "platform/frame_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/cp437.h"
#include "support/emulated_screen.h"

namespace {

// What the terminal backend sends before its first frame.
constexpr char kAutowrapOff[] = "\x1b[?7l";

std::string Differences(const EmulatedScreen& term, const ScreenCells& cells) {
  std::string out;
  int shown = 0;
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell want = cells[CellIndex(column, row)];
      const EmulatedCell got = term.CellAt(column, row);
      const bool same = got.code_point == Cp437ToUnicode(want.ch) && got.fg == (want.attr & 15) &&
                        got.bg == ((want.attr >> 4) & 7) &&
                        got.blink == ((want.attr & 0x80) != 0) && !got.bold && !got.reverse &&
                        !got.underline;
      if (!same && shown++ < 5)
        out += "(" + std::to_string(column) + "," + std::to_string(row) + ") want ch " +
               std::to_string(want.ch) + " attr " + std::to_string(want.attr) + ", got U+" +
               std::to_string(static_cast<uint32_t>(got.code_point)) + " fg " +
               std::to_string(got.fg) + " bg " + std::to_string(got.bg) + " blink " +
               std::to_string(got.blink) + "\n";
    }
  return out;
}

ScreenCells RandomFrame(std::mt19937& rng) {
  ScreenCells cells;
  for (Cell& c : cells) c = Cell{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
  return cells;
}

// Changes of the kinds screens make: scattered cells, a row, a box, nothing.
void Change(ScreenCells& cells, std::mt19937& rng, int kind) {
  auto any = [&] { return Cell{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())}; };
  switch (kind % 5) {
    case 0:
      for (int i = 0; i < 30; ++i) cells[rng() % kScreenCells] = any();
      break;
    case 1: {
      const int row = 1 + rng() % kScreenRows;
      for (int col = 1; col <= kScreenColumns; ++col) cells[CellIndex(col, row)] = any();
      break;
    }
    case 2: {
      const uint8_t attr = static_cast<uint8_t>(rng());
      for (int row = 8; row <= 17; ++row)
        for (int col = 20; col <= 59; ++col)
          cells[CellIndex(col, row)] = Cell{static_cast<uint8_t>(rng() % 4 ? ' ' : 205), attr};
      break;
    }
    case 3:  // the last column and the last cell, where terminals may scroll
      for (int row = 1; row <= kScreenRows; ++row) cells[CellIndex(80, row)] = any();
      cells[kScreenCells - 1] = any();
      break;
    case 4:
      break;
  }
}

TEST(FrameRenderer, EmulatedTerminalMatchesEveryFrameCellForCell) {
  for (bool autowrap_off : {true, false}) {
    std::mt19937 rng(autowrap_off ? 437 : 1996);
    EmulatedScreen term(80, 25);
    if (autowrap_off) term.Feed(kAutowrapOff);
    FrameRenderer renderer;
    ScreenCells cells = RandomFrame(rng);
    for (int frame = 0; frame < 40; ++frame) {
      if (frame > 0) Change(cells, rng, frame);
      if (frame == 20) cells = RandomFrame(rng);
      const CursorView cursor{1 + static_cast<int>(rng() % 80), 1 + static_cast<int>(rng() % 25),
                              rng() % 2 == 0};
      term.Feed(renderer.Render(cells, cursor));
      ASSERT_EQ(Differences(term, cells), "")
          << "frame " << frame << " autowrap off " << autowrap_off;
      EXPECT_EQ(term.cursor_column(), cursor.column) << frame;
      EXPECT_EQ(term.cursor_row(), cursor.row) << frame;
      EXPECT_EQ(term.cursor_visible(), cursor.visible) << frame;
    }
  }
}

TEST(FrameRenderer, ForcedRedrawRepaintsATerminalThatWasCleared) {
  std::mt19937 rng(7);
  EmulatedScreen term(80, 25);
  term.Feed(kAutowrapOff);
  FrameRenderer renderer;
  const ScreenCells cells = RandomFrame(rng);
  term.Feed(renderer.Render(cells, CursorView{}));
  term.Feed("\x1b[0m\x1b[H\x1b[2J");
  renderer.Invalidate();
  term.Feed(renderer.Render(cells, CursorView{}));
  EXPECT_EQ(Differences(term, cells), "");
}

TEST(FrameRenderer, AnUnchangedFrameSendsNothing) {
  FrameRenderer renderer;
  ScreenCells cells{};
  renderer.Render(cells, CursorView{5, 6, false});
  EXPECT_EQ(renderer.Render(cells, CursorView{5, 6, false}), "");
}

TEST(FrameRenderer, OnlyChangedCellsAndChangedSgrPartsAreSent) {
  FrameRenderer renderer;
  ScreenCells cells{};
  renderer.Render(cells, CursorView{1, 1, false});
  // Three cells in a run on row 5; the second differs only in background,
  // the third only in blink; then one far cell.
  cells[CellIndex(10, 5)] = Cell{'A', 0x07};
  cells[CellIndex(11, 5)] = Cell{'B', 0x17};
  cells[CellIndex(12, 5)] = Cell{'C', 0x97};
  cells[CellIndex(1, 25)] = Cell{205, 0x97};
  EXPECT_EQ(renderer.Render(cells, CursorView{1, 1, false}),
            "\x1b[5;10HA\x1b[44mB\x1b[5mC\x1b[25H\xE2\x95\x90\x1b[1H");
  // The cursor alone moves and appears.
  EXPECT_EQ(renderer.Render(cells, CursorView{3, 22, true}), "\x1b[22;3H\x1b[?25h");
}

TEST(FrameRenderer, AttributesBecomeAnsiColoursWithRedAndBlueSwapped) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x07, "37;40"}, {0x70, "30;47"},   {0x1E, "93;44"},   {0x01, "34;40"},
      {0x04, "31;40"}, {0x06, "33;40"},   {0x03, "36;40"},   {0x05, "35;40"},
      {0x08, "90;40"}, {0x0F, "97;40"},   {0x0C, "91;40"},   {0x09, "94;40"},
      {0x4F, "97;41"}, {0x8F, "97;40;5"}, {0xF0, "30;47;5"}, {0x30, "30;46"},
  };
  for (const Case& c : cases) EXPECT_EQ(AttributeSgr(c.attr), c.sgr) << int(c.attr);
}

TEST(FrameRenderer, NoCellByteReachesTheTerminalRaw) {
  ScreenCells cells;
  for (int i = 0; i < kScreenCells; ++i) cells[i] = Cell{static_cast<uint8_t>(i), 0x07};
  for (bool utf8 : {true, false}) {
    FrameRenderer renderer(utf8);
    const std::string bytes = renderer.Render(cells, CursorView{});
    for (unsigned char b : bytes) {
      EXPECT_TRUE(b == 0x1B || (b >= 0x20 && b != 0x7F)) << int(b);
      if (!utf8) {
        EXPECT_LT(b, 0x80);
      }
    }
  }
}

TEST(FrameRenderer, AsciiFallbackShowsLookAlikes) {
  EmulatedScreen term(80, 25);
  term.Feed(kAutowrapOff);
  FrameRenderer renderer(/*utf8=*/false);
  ScreenCells cells{};
  const uint8_t box[] = {213, 205, 184, 179, 212, 190};
  for (int i = 0; i < 6; ++i) cells[i] = Cell{box[i], 0x70};
  term.Feed(renderer.Render(cells, CursorView{}));
  EXPECT_EQ(term.RowText(1).substr(0, 6), "+=+|++");
}

}  // namespace
