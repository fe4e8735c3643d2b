#include "platform/terminal/frame_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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
      // A blank shows its background and its blink (a bright background
      // on some terminals); its text colour is not seen, and an erased cell
      // has none.
      const bool blank = Cp437ToUnicode(want.ch) == U' ';
      const bool same = got.code_point == Cp437ToUnicode(want.ch) &&
                        got.bg == ((want.attr >> 4) & 7) &&
                        got.blink == ((want.attr & 0x80) != 0) &&
                        (blank || got.fg == (want.attr & 15)) && !got.bold && !got.reverse &&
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
      // A hidden cursor is left where the drawing ended; a shown one is placed.
      if (cursor.visible) {
        EXPECT_EQ(term.cursor_column(), cursor.column) << frame;
        EXPECT_EQ(term.cursor_row(), cursor.row) << frame;
      }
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
            "\x1b[5;10HA\x1b[44mB\x1b[5mC\x1b[25H\xE2\x95\x90");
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
    // Only the renderer's own controls: ESC, and CR, LF and BS as motions.
    for (unsigned char b : bytes) {
      EXPECT_TRUE(b == 0x1B || b == '\r' || b == '\n' || b == '\b' || (b >= 0x20 && b != 0x7F))
          << int(b);
      if (!utf8) {
        EXPECT_LT(b, 0x80);
      }
    }
    if (utf8) {
      EmulatedScreen term(80, 25);
      term.Feed(kAutowrapOff);
      term.Feed(bytes);
      EXPECT_EQ(Differences(term, cells), "");
    }
  }
}

// The final bytes of every CSI sequence in the stream, in order.
std::string CsiFinals(const std::string& bytes) {
  std::string finals;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b' || bytes[i + 1] != '[') continue;
    size_t j = i + 2;
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' ||
                                bytes[j] == '?' || bytes[j] == '>' || bytes[j] == '<'))
      ++j;
    if (j < bytes.size()) finals += bytes[j];
    i = j;
  }
  return finals;
}

void PutText(ScreenCells& cells, int column, int row, const char* text, uint8_t attr) {
  for (int i = 0; text[i] && column + i <= kScreenColumns; ++i)
    cells[CellIndex(column + i, row)] = Cell{static_cast<uint8_t>(text[i]), attr};
}

void PutRun(ScreenCells& cells, int column, int row, int count, uint8_t ch, uint8_t attr) {
  for (int i = 0; i < count && column + i <= kScreenColumns; ++i)
    cells[CellIndex(column + i, row)] = Cell{ch, attr};
}

// A screen like the program's: bands, a frame, text rows over blanks.
ScreenCells ProgramLikeFrame() {
  ScreenCells cells;
  cells.fill(Cell{' ', 0x70});
  PutRun(cells, 1, 1, 80, 205, 0x70);
  PutText(cells, 32, 1, "\xB5 ORVANTO v1.01 \xC6", 0x70);
  PutRun(cells, 1, 4, 80, ' ', 0x10);
  for (int row = 5; row <= 20; ++row) PutRun(cells, 1, row, 80, ' ', 0x07);
  for (int row = 6; row <= 19; ++row) PutText(cells, 2, row, "File Area # 1:  Uploads", 0x03);
  PutRun(cells, 2, 6, 78, ' ', 0x1F);
  PutText(cells, 2, 6, "File Area # 1:  Uploads", 0x1F);
  PutRun(cells, 1, 25, 80, ' ', 0x07);
  PutText(cells, 69, 25, "05:04:55 pm", 0x0F);
  return cells;
}

struct TrickyFrame {
  const char* what;
  void (*change)(ScreenCells&);
  CursorView cursor;
  const char* finals;  // the CSI finals the bytes must hold, in order (nullptr: any)
};

const TrickyFrame kTrickyFrames[] = {
    {"text turns to blanks of its own background",
     [](ScreenCells& c) { PutRun(c, 2, 8, 23, ' ', 0x03); }, {1, 1, false}, nullptr},
    {"blanks change their text colour only: nothing to send",
     [](ScreenCells& c) { PutRun(c, 30, 10, 40, ' ', 0x0E); }, {1, 1, false}, ""},
    {"blanks change background, the run reaching column 80",
     [](ScreenCells& c) { PutRun(c, 30, 12, 51, ' ', 0x47); }, {1, 1, false}, "HmK"},
    {"blanks change background up to column 79, column 80 stays black",
     [](ScreenCells& c) { PutRun(c, 30, 12, 50, ' ', 0x47); }, {1, 1, false}, "HmX"},
    {"a long run of blanks between text in one row",
     [](ScreenCells& c) {
       PutRun(c, 2, 14, 78, ' ', 0x30);
       PutText(c, 2, 14, "LEFT", 0x3E);
       PutText(c, 70, 14, "RIGHT", 0x3E);
     },
     {1, 1, false}, nullptr},
    {"the last row erased to the screen's last cell",
     [](ScreenCells& c) { PutRun(c, 1, 25, 80, ' ', 0x20); }, {40, 12, true}, nullptr},
    {"the last cell alone, then the cursor at the top",
     [](ScreenCells& c) { c[kScreenCells - 1] = Cell{219, 0x4F}; }, {1, 1, true}, nullptr},
    {"column 80 of each row, each followed by a cell on the next",
     [](ScreenCells& c) {
       for (int row = 5; row <= 20; ++row) {
         c[CellIndex(80, row)] = Cell{'#', 0x0C};
         c[CellIndex(3, row + 1)] = Cell{'*', 0x0C};
       }
     },
     {5, 5, true}, nullptr},
    {"blink switched on for a word and off again",
     [](ScreenCells& c) {
       for (int col = 2; col <= 6; ++col) c[CellIndex(col, 7)].attr = 0x83;
       for (int col = 9; col <= 12; ++col) c[CellIndex(col, 7)].attr = 0x8B;
     },
     {1, 1, false}, nullptr},
    {"blanks that blink, and codes 0 and 255",
     [](ScreenCells& c) {
       PutRun(c, 40, 9, 10, ' ', 0xC7);
       PutRun(c, 50, 9, 5, 0, 0x47);
       PutRun(c, 55, 9, 5, 255, 0x47);
     },
     {1, 1, false}, nullptr},
    {"cells two apart in the colour of the cells between",
     [](ScreenCells& c) {
       for (int col = 2; col <= 20; col += 3) c[CellIndex(col, 11)] = Cell{'x', 0x03};
     },
     {1, 1, false}, nullptr},
    {"cells two apart in another colour than the cells between",
     [](ScreenCells& c) {
       for (int col = 2; col <= 20; col += 3) c[CellIndex(col, 11)] = Cell{'x', 0x4E};
     },
     {1, 1, false}, nullptr},
    {"the highlight moves down a row",
     [](ScreenCells& c) {
       for (int col = 2; col <= 79; ++col) {
         c[CellIndex(col, 6)].attr = 0x03;
         c[CellIndex(col, 7)].attr = 0x1F;
       }
     },
     {2, 7, false}, nullptr},
    {"a box with a shadow over the list",
     [](ScreenCells& c) {
       for (int row = 8; row <= 17; ++row) {
         PutRun(c, 20, row, 40, ' ', 0x70);
         c[CellIndex(60, row)].attr = 0x08;
         c[CellIndex(61, row)].attr = 0x08;
       }
       PutRun(c, 20, 8, 40, 205, 0x70);
       PutText(c, 28, 12, "Now Sorting All Areas", 0x70);
     },
     {30, 13, true}, nullptr},
    {"cursor moves up and left of where drawing ended",
     [](ScreenCells& c) { PutText(c, 70, 20, "END", 0x0A); }, {3, 18, true}, nullptr},
};

TEST(FrameRenderer, TrickyFramesLookOnTheTerminalExactlyAsInTheBuffer) {
  for (bool autowrap_off : {true, false})
    for (bool utf8 : {true, false})
      for (const TrickyFrame& tricky : kTrickyFrames) {
        EmulatedScreen term(80, 25);
        if (autowrap_off) term.Feed(kAutowrapOff);
        FrameRenderer renderer(utf8);
        ScreenCells cells = ProgramLikeFrame();
        term.Feed(renderer.Render(cells, CursorView{1, 1, false}));
        tricky.change(cells);
        const std::string bytes = renderer.Render(cells, tricky.cursor);
        term.Feed(bytes);
        SCOPED_TRACE(std::string(tricky.what) + (utf8 ? ", UTF-8" : ", ASCII") +
                     (autowrap_off ? "" : ", autowrap on"));
        if (utf8) {
          EXPECT_EQ(Differences(term, cells), "");
        } else {
          // The look-alikes are checked elsewhere; here the colours and blanks.
          for (int i = 0; i < kScreenCells; ++i) {
            const EmulatedCell got = term.CellAt(i % 80 + 1, i / 80 + 1);
            ASSERT_EQ(got.bg, (cells[i].attr >> 4) & 7) << i;
            ASSERT_EQ(static_cast<char>(got.code_point), Cp437ToAscii(cells[i].ch)) << i;
          }
        }
        if (tricky.cursor.visible) {
          EXPECT_EQ(term.cursor_column(), tricky.cursor.column);
          EXPECT_EQ(term.cursor_row(), tricky.cursor.row);
        }
        EXPECT_EQ(term.cursor_visible(), tricky.cursor.visible);
        EXPECT_EQ(term.RowText(1).substr(0, utf8 ? 3 : 1), utf8 ? "\xE2\x95\x90" : "=")
            << "nothing scrolled\n"
            << term.Dump();
        const std::string finals = CsiFinals(bytes);
        EXPECT_EQ(finals.find('b'), std::string::npos) << "no REP";
        if (tricky.finals) {
          EXPECT_EQ(finals, tricky.finals);
        }
        // Drawn again from nothing, the frame comes out the same.
        renderer.Invalidate();
        term.Feed("\x1b[0m\x1b[H\x1b[2J");
        term.Feed(renderer.Render(cells, tricky.cursor));
        if (utf8) {
          EXPECT_EQ(Differences(term, cells), "") << "after a forced redraw";
        }
      }
}

// Frames made of runs: few characters and colours, so that blank runs,
// line ends, colour changes and short gaps between changes abound.
void PaintRuns(ScreenCells& cells, std::mt19937& rng, int runs) {
  static const uint8_t kChars[] = {' ', ' ', ' ', 0, 'a', 205, 255, 'Z'};
  static const uint8_t kAttrs[] = {0x07, 0x70, 0x17, 0x1F, 0x03, 0x83, 0xF0, 0x47, 0x0F};
  for (int r = 0; r < runs; ++r) {
    const int start = static_cast<int>(rng() % kScreenCells);
    const int length = 1 + static_cast<int>(rng() % (rng() % 4 == 0 ? 90 : 12));
    const Cell cell{kChars[rng() % sizeof kChars], kAttrs[rng() % sizeof kAttrs]};
    for (int i = start; i < std::min(kScreenCells, start + length); ++i) cells[i] = cell;
  }
}

TEST(FrameRenderer, FramesOfRunsLookOnTheTerminalAsInTheBuffer) {
  for (bool autowrap_off : {true, false}) {
    std::mt19937 rng(autowrap_off ? 1093 : 3280);
    EmulatedScreen term(80, 25);
    if (autowrap_off) term.Feed(kAutowrapOff);
    FrameRenderer renderer;
    ScreenCells cells;
    cells.fill(Cell{' ', 0x07});
    PaintRuns(cells, rng, 200);
    for (int frame = 0; frame < 300; ++frame) {
      PaintRuns(cells, rng, 1 + static_cast<int>(rng() % 8));
      const CursorView cursor{1 + static_cast<int>(rng() % 80), 1 + static_cast<int>(rng() % 25),
                              rng() % 3 == 0};
      term.Feed(renderer.Render(cells, cursor));
      ASSERT_EQ(Differences(term, cells), "") << "frame " << frame << " autowrap off " << autowrap_off;
      if (cursor.visible) {
        ASSERT_EQ(term.cursor_column(), cursor.column) << frame;
        ASSERT_EQ(term.cursor_row(), cursor.row) << frame;
      }
      ASSERT_EQ(term.cursor_visible(), cursor.visible) << frame;
    }
  }
}

TEST(FrameRenderer, AHiddenCursorIsPlacedWhenItIsShownAgain) {
  EmulatedScreen term(80, 25);
  term.Feed(kAutowrapOff);
  FrameRenderer renderer;
  ScreenCells cells = ProgramLikeFrame();
  term.Feed(renderer.Render(cells, CursorView{10, 10, true}));
  PutText(cells, 50, 20, "MOVED", 0x0E);
  term.Feed(renderer.Render(cells, CursorView{10, 10, false}));
  EXPECT_FALSE(term.cursor_visible());
  term.Feed(renderer.Render(cells, CursorView{10, 10, true}));
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_EQ(term.cursor_column(), 10);
  EXPECT_EQ(term.cursor_row(), 10);
}

TEST(FrameRenderer, BlankRunsAreErasedAndMotionsAreShort) {
  FrameRenderer renderer;
  ScreenCells cells = ProgramLikeFrame();
  renderer.Render(cells, CursorView{2, 6, true});
  // The highlight moves from row 6 to row 7: row 6's blanks reach column 80
  // in black (EL); row 7's stop before the black column 80 (ECH); the next
  // row is reached by CR LF and column 1's blank written again in the pen
  // still set, cheaper than a step right.
  for (int col = 2; col <= 79; ++col) {
    cells[CellIndex(col, 6)].attr = 0x03;
    cells[CellIndex(col, 7)].attr = 0x1F;
  }
  EXPECT_EQ(renderer.Render(cells, CursorView{2, 7, false}),
            "\x1b[?25l\x1b[36mFile Area # 1:  Uploads\x1b[K\r\n \x1b[97;44mFile Area # 1:  "
            "Uploads\x1b[55X");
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

// Cells outside the 80x25 screen that are not as the clear left them.
std::string DrawnOutside(const EmulatedScreen& term) {
  std::string out;
  for (int row = 1; row <= term.rows(); ++row)
    for (int column = 1; column <= term.columns(); ++column) {
      if (column <= kScreenColumns && row <= kScreenRows) continue;
      const EmulatedCell got = term.CellAt(column, row);
      if (got.code_point != U' ' || got.fg != -1 || got.bg != -1 || got.blink)
        out += "(" + std::to_string(column) + "," + std::to_string(row) + ") bg " +
               std::to_string(got.bg) + "\n";
    }
  return out;
}

// Every cell as the terminal shows it: character, colours that are seen
// (a blank has no text colour), blink.
std::vector<std::string> Look(const EmulatedScreen& term) {
  std::vector<std::string> cells;
  for (int row = 1; row <= term.rows(); ++row)
    for (int column = 1; column <= term.columns(); ++column) {
      const EmulatedCell got = term.CellAt(column, row);
      cells.push_back("(" + std::to_string(column) + "," + std::to_string(row) + ") " +
                      got.Utf8() + " fg " +
                      std::to_string(got.code_point == U' ' ? -1 : got.fg) + " bg " +
                      std::to_string(got.bg) + (got.blink ? " blink" : ""));
    }
  return cells;
}

TEST(FrameRenderer, WithoutBceBlanksAreWrittenAndTheyLookTheSame) {
  for (const TrickyFrame& tricky : kTrickyFrames) {
    SCOPED_TRACE(tricky.what);
    std::vector<std::string> shown[2];
    for (bool bce : {true, false}) {
      EmulatedScreen term(80, 25);
      term.Feed(kAutowrapOff);
      FrameRenderer renderer(/*utf8=*/true, bce);
      ScreenCells cells = ProgramLikeFrame();
      std::string bytes = renderer.Render(cells, CursorView{1, 1, false});
      tricky.change(cells);
      bytes += renderer.Render(cells, tricky.cursor);
      term.Feed(bytes);
      EXPECT_EQ(Differences(term, cells), "") << "bce " << bce;
      const std::string finals = CsiFinals(bytes);
      if (!bce) {
        // An erase there would leave the terminal's default background.
        EXPECT_EQ(finals.find_first_of("KXJ"), std::string::npos) << finals;
      }
      shown[bce] = Look(term);
    }
    ASSERT_EQ(shown[0].size(), shown[1].size());
    for (size_t i = 0; i < shown[0].size(); ++i) ASSERT_EQ(shown[0][i], shown[1][i]);
  }
}

TEST(FrameRenderer, BlinkIsPartOfABlankCell) {
  struct Case {
    const char* what;
    void (*first)(ScreenCells&);
    void (*then)(ScreenCells&);
  } cases[] = {
      {"a space typed where the blinking input mark stood",
       [](ScreenCells& c) { c[CellIndex(34, 12)] = Cell{'_', 0x8F}; },
       [](ScreenCells& c) {
         c[CellIndex(34, 12)] = Cell{' ', 0x0F};
         c[CellIndex(35, 12)] = Cell{'_', 0x8F};
       }},
      {"blanks that stop blinking",
       [](ScreenCells& c) { PutRun(c, 10, 15, 30, ' ', 0x87); },
       [](ScreenCells& c) { PutRun(c, 10, 15, 30, ' ', 0x07); }},
      {"blanks that start blinking, up to the line's end",
       [](ScreenCells&) {},
       [](ScreenCells& c) { PutRun(c, 30, 16, 51, ' ', 0xF0); }},
      {"a blank between text, in the text's colour without its blink",
       [](ScreenCells& c) { PutText(c, 10, 3, "A B", 0x8E); },
       [](ScreenCells& c) { c[CellIndex(11, 3)] = Cell{' ', 0x0E}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedScreen term(80, 25);
    term.Feed(kAutowrapOff);
    FrameRenderer renderer;
    ScreenCells cells = ProgramLikeFrame();
    term.Feed(renderer.Render(cells, CursorView{1, 1, false}));
    c.first(cells);
    term.Feed(renderer.Render(cells, CursorView{1, 1, false}));
    c.then(cells);
    term.Feed(renderer.Render(cells, CursorView{1, 1, false}));
    EXPECT_EQ(Differences(term, cells), "");
  }
}

TEST(FrameRenderer, OnAWiderTerminalNothingIsDrawnOutsideTheScreen) {
  for (bool bce : {true, false})
    for (const TrickyFrame& tricky : kTrickyFrames) {
      SCOPED_TRACE(std::string(tricky.what) + (bce ? ", bce" : ", no bce"));
      EmulatedScreen term(120, 40);
      term.Feed(kAutowrapOff);
      FrameRenderer renderer(/*utf8=*/true, bce);
      renderer.SetTerminalColumns(120);
      ScreenCells cells = ProgramLikeFrame();
      term.Feed(renderer.Render(cells, CursorView{1, 1, false}));
      tricky.change(cells);
      term.Feed(renderer.Render(cells, tricky.cursor));
      EXPECT_EQ(Differences(term, cells), "");
      EXPECT_EQ(DrawnOutside(term), "");
    }
}

}  // namespace

namespace {

// How a cell looks on a terminal of a scheme: the colour it shows (the
// bright half by bold with eight colours), or in one colour its reverse
// video and bold.
std::string SchemeDifferences(const EmulatedScreen& term, const ScreenCells& cells,
                              ColourScheme scheme) {
  std::string out;
  int shown = 0;
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell want = cells[CellIndex(column, row)];
      const EmulatedCell got = term.CellAt(column, row);
      const bool blank = Cp437ToUnicode(want.ch) == U' ';
      const int fg = want.attr & 15, bg = (want.attr >> 4) & 7;
      bool same = got.code_point == Cp437ToUnicode(want.ch) &&
                  got.blink == ((want.attr & 0x80) != 0) && !got.underline;
      if (scheme == ColourScheme::kEightBold) {
        same = same && got.bg == bg && !got.reverse &&
               (blank || (got.fg == (fg & 7) && got.bold == (fg >= 8)));
      } else {
        const bool emphasis = fg == 4 || fg == 10 || fg == 12 || fg == 13 || fg == 14 || fg == 15;
        same = same && got.fg == -1 && got.bg == -1 && got.reverse == (bg != 0) &&
               (blank || got.bold == emphasis);
      }
      if (!same && shown++ < 5)
        out += "(" + std::to_string(column) + "," + std::to_string(row) + ") attr " +
               std::to_string(want.attr) + " got fg " + std::to_string(got.fg) + " bg " +
               std::to_string(got.bg) + " bold " + std::to_string(got.bold) + " reverse " +
               std::to_string(got.reverse) + "\n";
    }
  return out;
}

}  // namespace

TEST(FrameRenderer, EightColoursAndOneShowEveryFrameAsTheirSchemeSays) {
  for (ColourScheme scheme : {ColourScheme::kEightBold, ColourScheme::kMonochrome}) {
    SCOPED_TRACE(static_cast<int>(scheme));
    std::mt19937 rng(1993);
    EmulatedScreen term(80, 25);
    term.Feed(kAutowrapOff);
    FrameRenderer renderer(true, true, scheme);
    ScreenCells cells = RandomFrame(rng);
    for (int frame = 0; frame < 40; ++frame) {
      if (frame > 0) Change(cells, rng, frame);
      term.Feed(renderer.Render(cells, CursorView{1, 1, false}));
      ASSERT_EQ(SchemeDifferences(term, cells, scheme), "") << "frame " << frame;
    }
  }
}

TEST(FrameRenderer, TheSchemesSgrForEachAttribute) {
  struct Case {
    uint8_t attr;
    const char* eight;
    const char* one;
  } cases[] = {
      {0x07, "37;40", ""},        {0x03, "36;40", ""},          {0x0B, "1;36;40", ""},
      {0x1B, "1;36;44", "7"},     {0x1E, "1;33;44", "7;1"},     {0x0C, "1;31;40", "1"},
      {0x70, "30;47", "7"},       {0x74, "31;47", "7;1"},       {0x78, "1;30;47", "7"},
      {0x8F, "1;37;40;5", "1;5"}, {0x2F, "1;37;42", "7;1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttributeSgr(c.attr, ColourScheme::kEightBold), c.eight) << int(c.attr);
    EXPECT_EQ(AttributeSgr(c.attr, ColourScheme::kMonochrome), c.one) << int(c.attr);
  }
}

// With eight colours a normal colour after a bright one clears the bold
// (sgr0, as terminfo has no other way): the Linux console keeps bold
// through a later 30-37 and would show it bright.
TEST(FrameRenderer, ANormalColourAfterABrightOneStartsFromNothing) {
  FrameRenderer renderer(true, true, ColourScheme::kEightBold);
  ScreenCells cells{};
  renderer.Render(cells, CursorView{1, 1, false});
  cells[CellIndex(10, 5)] = Cell{'A', 0x0B};  // LightCyan
  cells[CellIndex(11, 5)] = Cell{'B', 0x03};  // Cyan
  cells[CellIndex(12, 5)] = Cell{'C', 0x0E};  // Yellow
  EXPECT_EQ(renderer.Render(cells, CursorView{1, 1, false}),
            "\x1b[5;10H\x1b[1;36mA\x1b[0;36;40mB\x1b[1;33mC");
}

TEST(FrameRenderer, TwentyFourRowsNeverDrawTheBottomRow) {
  std::mt19937 rng(24);
  EmulatedScreen term(80, 24);
  term.Feed(kAutowrapOff);
  FrameRenderer renderer;
  renderer.SetShownRows(24);
  ScreenCells cells = RandomFrame(rng);
  for (int frame = 0; frame < 20; ++frame) {
    if (frame > 0) Change(cells, rng, frame);
    const CursorView cursor{1 + static_cast<int>(rng() % 80), 1 + static_cast<int>(rng() % 25),
                            true};
    const std::string bytes = renderer.Render(cells, cursor);
    term.Feed(bytes);
    EXPECT_EQ(bytes.find("\x1b[25;"), std::string::npos) << frame;
    EXPECT_EQ(bytes.find("\x1b[25H"), std::string::npos) << frame;
    EXPECT_LE(term.cursor_row(), 24) << frame;
    // Rows 1-24 as in the buffer: nothing scrolled.
    for (int row = 1; row <= 24; ++row)
      for (int column = 1; column <= 80; ++column)
        ASSERT_EQ(term.CellAt(column, row).code_point,
                  Cp437ToUnicode(cells[CellIndex(column, row)].ch))
            << column << "," << row << " frame " << frame;
  }
}
