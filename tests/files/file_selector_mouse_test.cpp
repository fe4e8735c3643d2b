// The mouse in the screens: a click moves a list's bar, a second click on
// it at once is ENTER, the wheel is Up and Down, a question box's buttons
// answer it and a click closes a notice. Clicks anywhere else do nothing.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/pc_keys.h"
#include "support/file_commands_harness.h"

namespace {

// List row r of the list window is screen row 5 + r.
constexpr int ListRowOnScreen(int row) { return 5 + row; }

class MouseTest : public FileCommandsHarness {
 protected:
  void SetUp() override {
    FileCommandsHarness::SetUp();
    MakeAreas(3);
    WriteEntries(1, {"A.ZIP", "B.ZIP", "C.ZIP"});
    WriteEntries(2, {"D.ZIP"});
  }
  void ClickListRow(int row, int column = 20) { keys.AddClick(column, ListRowOnScreen(row)); }
  // The area selector's bar row (1..14), 0 when none shows.
  static int AreaBarRow() {
    for (int row = 1; row <= 14; ++row)
      if (AttrAt(2, ListRowOnScreen(row)) == 0x1B) return row;
    return 0;
  }
  void ExpectAreaBar(int row) {
    keys.AddCheck([row] { EXPECT_EQ(AreaBarRow(), row) << ScreenDump(); });
  }
};

TEST_F(MouseTest, AClickMovesTheBarInEachListAndNothingElse) {
  // The area selector: to area 3, back to area 1; a click on no area, or
  // outside the list, leaves the bar.
  ClickListRow(3);
  ExpectAreaBar(3);
  ClickListRow(5);
  keys.AddClick(20, 3);
  ExpectAreaBar(3);
  ClickListRow(1);
  ExpectAreaBar(1);
  keys.AddChar(13);
  // The file selector.
  ExpectPage({"A.ZIP", "B.ZIP", "C.ZIP"}, 1);
  ClickListRow(3);
  ExpectPage({"A.ZIP", "B.ZIP", "C.ZIP"}, 3);
  ExpectCounter("File # 3 of 3    Tagged : 0");
  ClickListRow(4);
  keys.AddClick(40, 23);
  ExpectPage({"A.ZIP", "B.ZIP", "C.ZIP"}, 3);
  // The move's target choice: area 2 by a click, then ENTER.
  keys.AddChar('m');
  ExpectAreaBar(1);
  ClickListRow(2);
  ExpectAreaBar(2);
  keys.AddChar(13);
  ExpectPage({"A.ZIP", "B.ZIP"}, 1);
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 0);
  EXPECT_EQ(EntriesOf(ListingOf(2)), (std::vector<std::string>{LineFor("D.ZIP"), LineFor("C.ZIP")}));
  EXPECT_TRUE(host.Exists(AreaDir(2) + "C.ZIP"));
}

TEST_F(MouseTest, TheBarClickedAgainAtOnceOpensTheArea) {
  ClickListRow(2);
  keys.AddClockStep(500);  // too late for a double click
  ClickListRow(2);
  ExpectAreaBar(2);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  ClickListRow(2);  // at once after the last: ENTER on area 2
  ExpectPage({"D.ZIP"}, 1);
  EXPECT_EQ(Run(), kScriptEnded);
}

TEST_F(MouseTest, TheWheelIsUpAndDownWithTheirRefusalsAtTheEdges) {
  const std::string up = "\x1b[<64;20;8M", down = "\x1b[<65;20;8M";
  keys.AddTerminalBytes(up);  // on the first area: refused as Up is
  keys.AddCheck([this] { EXPECT_EQ(keys.beeps(), 1); });
  for (int i = 0; i < 3; ++i) keys.AddTerminalBytes(down);  // the third is past the last
  ExpectAreaBar(3);
  keys.AddCheck([this] { EXPECT_EQ(keys.beeps(), 2); });
  keys.AddTerminalBytes(up);
  ExpectAreaBar(2);
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 2);
}

TEST_F(MouseTest, AQuestionIsAnsweredByItsButtonsAndANoticeClosedByAClick) {
  OpenArea(1);
  const auto box_open = [](bool open) {
    return [open] { EXPECT_EQ(ScreenText(14, 29, 31) == " Y ", open) << ScreenDump(); };
  };
  // D on A.ZIP answered by the ESC button, then by N's.
  keys.AddChar('d');
  keys.AddClick(51, 14);
  keys.AddCheck(box_open(false));
  keys.AddChar('d');
  keys.AddClick(40, 14);
  keys.AddCheck(box_open(false));
  // A click beside the buttons (the shadow under Y) is no answer; Y's is.
  keys.AddChar('d');
  keys.AddClick(30, 15);
  keys.AddCheck(box_open(true));
  keys.AddClick(29, 14);
  keys.AddCheck(box_open(false));
  ExpectPage({"B.ZIP", "C.ZIP"}, 1);
  // ALT-D with nothing tagged: its notice goes at a click, anywhere.
  keys.AddExtended(scan::kAltD);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(12, 21, 57), CentreExpect("No Files Have Been Tagged!", 37)); });
  keys.AddClick(3, 24);
  ExpectPage({"B.ZIP", "C.ZIP"}, 1);
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 0);
  EXPECT_FALSE(host.Exists(AreaDir(1) + "A.ZIP"));
  EXPECT_TRUE(host.Exists(AreaDir(1) + "B.ZIP"));
}

// A screen with no use for the mouse never sees a click: the area help,
// which any key closes, stays, and the description editor types nothing.
TEST_F(MouseTest, HelpAndTheEditorIgnoreClicks) {
  const auto help_shown = [](bool shown) {
    return [shown] {
      EXPECT_EQ(ScreenDump().find("Hit A Key") != std::string::npos, shown) << ScreenDump();
    };
  };
  keys.AddExtended(scan::kAltH);
  keys.AddClick(20, 12);
  keys.AddCheck(help_shown(true));
  keys.AddChar(' ');
  keys.AddCheck(help_shown(false));
  keys.AddChar(13);
  keys.AddChar('e');
  keys.AddClick(40, 10);
  keys.AddText("new");
  keys.AddClick(40, 10);
  for (int i = 0; i < 4; ++i) keys.AddChar(13);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(6, 35, 38), "new ") << ScreenDump(); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 0);
}

}  // namespace
