#include "screen/dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/terminal/console.h"
#include "screen/keys.h"
#include "support/screen_harness.h"
#include "text/format.h"

namespace {

class Dialogs : public ScreenHarness {
 protected:
  void SetUp() override {
    ScreenHarness::SetUp();
    FillWithPattern();
    before_ = TextBuffer();
    Window(2, 6, 79, 19);
    GotoXY(9, 3);
    TextColor(11);
    TextBackground(5);
    state_ = SaveConsoleState();
  }
  void ExpectCallerStateBack() {
    EXPECT_TRUE(TextBuffer() == before_) << ScreenDump();
    EXPECT_EQ(SaveConsoleState(), state_);
  }
  ScreenCells before_;
  ConsoleState state_;
};

TEST_F(Dialogs, ConfirmBoxDrawsFrameTextButtonsAndShadow) {
  keys.AddChar('n');
  EXPECT_EQ(ConfirmBox(0, 7, "Are you sure you want to delete", "FILE.ZIP ?", true), 'N');
  const ScreenCells& shown = keys.last_frame();
  EXPECT_EQ(FrameText(shown, 10, 15, 65), "\xD5" + std::string(49, '\xCD') + "\xB8");
  EXPECT_EQ(FrameText(shown, 11, 15, 65),
            "\xB3         Are you sure you want to delete         \xB3");
  EXPECT_EQ(FrameText(shown, 12, 15, 65),
            "\xB3" + std::string(19, ' ') + "FILE.ZIP ?" + std::string(20, ' ') + "\xB3");
  EXPECT_EQ(FrameText(shown, 13, 15, 65), "\xB3" + std::string(49, ' ') + "\xB3");
  EXPECT_EQ(FrameText(shown, 14, 15, 65),
            "\xB3" + std::string(13, ' ') + " Y \xDC" + std::string(6, ' ') + " N \xDC" +
                std::string(6, ' ') + " ESC \xDC" + std::string(10, ' ') + "\xB3");
  EXPECT_EQ(FrameText(shown, 15, 15, 65), "\xD4" + std::string(14, '\xCD') + "\xDF\xDF\xDF" +
                                              std::string(7, '\xCD') + "\xDF\xDF\xDF" +
                                              std::string(7, '\xCD') + "\xDF\xDF\xDF\xDF\xDF" +
                                              std::string(10, '\xCD') + "\xBE");
  EXPECT_EQ(shown[CellIndex(15, 10)].attr, 0x70);
  EXPECT_EQ(shown[CellIndex(40, 11)].attr, 0x70);
  for (int col : {29, 30, 31, 39, 41, 49, 53})
    EXPECT_EQ(shown[CellIndex(col, 14)].attr, 0x2F) << col;
  for (int col : {32, 42, 54}) EXPECT_EQ(shown[CellIndex(col, 14)].attr, 0x70) << col;
  EXPECT_EQ(shown[CellIndex(30, 15)].attr, 0x70);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const bool box = col >= 15 && col <= 65 && row >= 10 && row <= 15;
      const bool shadow =
          (row == 9 && col >= 17 && col <= 67) || (row >= 9 && row <= 14 && col >= 66 && col <= 67);
      const Cell& cell = shown[CellIndex(col, row)];
      if (shadow) {
        EXPECT_EQ(cell.attr, 8) << col << "," << row;
        EXPECT_EQ(cell.ch, before_[CellIndex(col, row)].ch) << col << "," << row;
      } else if (!box) {
        EXPECT_EQ(cell, before_[CellIndex(col, row)]) << col << "," << row;
      }
    }
  ExpectCallerStateBack();
}

TEST_F(Dialogs, ConfirmBoxWithoutEscHasNoEscButtonAndIgnoresEsc) {
  keys.AddChar(27);
  keys.AddChar('y');
  EXPECT_EQ(ConfirmBox(14, 1, "Catalog ", "NEW.ZIP 1,234", false), 'Y');
  EXPECT_TRUE(keys.script_done());
  const ScreenCells& shown = keys.last_frame();
  EXPECT_EQ(FrameText(shown, 14, 49, 54), std::string(6, ' '));
  EXPECT_EQ(FrameText(shown, 15, 50, 54), std::string(5, '\xCD'));
  EXPECT_EQ(shown[CellIndex(49, 14)].attr, 0x1E);
  ExpectCallerStateBack();
}

TEST_F(Dialogs, ConfirmBoxAnswersInUpperCase) {
  struct Case {
    uint8_t key;
    bool esc_offered;
    int answer;
  } const cases[] = {
      {'y', true, 89}, {'Y', false, 89}, {'n', false, 78}, {'N', true, 78}, {27, true, 27},
  };
  for (const auto& c : cases) {
    keys.AddChar(c.key);
    EXPECT_EQ(ConfirmBox(15, 4, "AREA", "Has Been Changed. Save? ", c.esc_offered), c.answer)
        << int(c.key);
    ExpectCallerStateBack();
  }
}

TEST_F(Dialogs, ConfirmBoxIgnoresArrowsFunctionKeysAltLettersAndOtherKeys) {
  keys.AddExtended(scan::kUp);
  keys.AddExtended(scan::kDown);
  keys.AddExtended(scan::kF2);
  keys.AddExtended(scan::kAltY);
  keys.AddExtended(scan::kAltN);
  keys.AddExtended(scan::kAltEsc);
  keys.AddText("xq 1\r");
  keys.AddChar('n');
  EXPECT_EQ(ConfirmBox(0, 7, "one", "two", false), 'N');
  EXPECT_TRUE(keys.script_done());
  EXPECT_EQ(keys.beeps(), 0);
  ExpectCallerStateBack();
}

TEST_F(Dialogs, ConfirmBoxShowsTheMiddleOfALongLine) {
  std::string line;
  for (int i = 0; i < 60; ++i) line += static_cast<char>('A' + i % 26);
  keys.AddChar('y');
  ConfirmBox(0, 7, line, "", true);
  // Characters 6 to 54 of the 60.
  EXPECT_EQ(FrameText(keys.last_frame(), 11, 16, 64), line.substr(5, 49));
}

class Paints {
 public:
  static int calls;
  static int16_t last_entry;
  static bool title_empty;
  static void Count(int16_t entry, const Text& title) {
    ++calls;
    last_entry = entry;
    title_empty = title.empty();
  }
};
int Paints::calls = 0;
int16_t Paints::last_entry = 0;
bool Paints::title_empty = false;

class Notice : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    Paints::calls = 0;
    Paints::last_entry = 0;
    Paints::title_empty = false;
  }
};

TEST_F(Notice, ShowsItsLinesInTheErrorFrame) {
  keys.AddChar('x');
  NoticeBox("You Can Not Move CDROM Files", "", 3, nullptr);
  const ScreenCells& shown = keys.last_frame();
  EXPECT_EQ(FrameText(shown, 9, 36, 42), " ERROR ");
  EXPECT_EQ(FrameText(shown, 12, 21, 57),
            std::string(4, ' ') + "You Can Not Move CDROM Files" + std::string(5, ' '));
  EXPECT_EQ(FrameText(shown, 13, 21, 57), std::string(37, ' '));
  EXPECT_EQ(FrameText(shown, 16, 21, 57),
            std::string(12, '\xC4') + "[ Hit a Key ]" + std::string(12, '\xC4'));
  EXPECT_EQ(shown[CellIndex(21, 12)].attr, 0x70);
  EXPECT_EQ(shown[CellIndex(33, 16)].attr, 0x78);
  EXPECT_EQ(shown[CellIndex(60, 8)].attr, 8);
  EXPECT_EQ(shown[CellIndex(61, 15)].attr, 8);
  EXPECT_EQ(shown[CellIndex(61, 16)], before_[CellIndex(61, 16)]);
  ExpectCallerStateBack();
}

TEST_F(Notice, PaintsTheStatusWhileWaitingForAKey) {
  keys.AddClockStep(500);
  keys.AddClockStep(500);
  keys.AddClockStep(500);
  keys.AddChar(' ');
  NoticeBox("Not Found - Aborting", "", 42, Paints::Count);
  // The first look at the keyboard does not wait, so the status is painted
  // before anything sleeps; each later look waits a scripted half second,
  // and the fourth finds the key behind the last one.
  EXPECT_EQ(Paints::calls, 4);
  EXPECT_EQ(Paints::last_entry, 42);
  EXPECT_TRUE(Paints::title_empty);
  EXPECT_EQ(Now().second, 10);  // the box did wait the scripted time
  EXPECT_TRUE(keys.script_done());
  ExpectCallerStateBack();
}

void PaintClockOnRow25(int16_t, const Text&) {
  GotoXY(1, 25);
  Write(ClockText());
}

TEST_F(Notice, StatusPaintedWhileWaitingIsShownAndThenTheCallersScreenComesBack) {
  keys.AddClockStep(500);
  keys.AddClockStep(500);
  keys.AddChar('k');
  NoticeBox("line", "", 7, PaintClockOnRow25);
  // The second paint came half a second on, at 13:05:09.70: the colon is off.
  EXPECT_EQ(FrameText(keys.last_frame(), 25, 1, 11), " 1 05 09 pm");
  EXPECT_EQ(FrameText(keys.last_frame(), 12, 21, 57), CentreText("line", 37, ' ').str());
  ExpectCallerStateBack();
}

TEST_F(Notice, ConsumesAnExtendedKeyWhole) {
  keys.AddExtended(scan::kDown);
  keys.AddChar('z');
  NoticeBox("a", "b", 1, Paints::Count);
  EXPECT_EQ(Paints::calls, 1);
  EXPECT_EQ(ReadKeyCode(), 'Z');
  ExpectCallerStateBack();
}

}  // namespace
