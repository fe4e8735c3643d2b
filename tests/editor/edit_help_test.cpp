#include "editor/edit_help.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/description_editor.h"
#include "platform/terminal/console.h"
#include "support/editor_harness.h"
#include "text/format.h"

namespace {

class EditHelp : public EditorHarness {};

std::string Centred(const std::string& text, char fill = ' ') {
  return CentreText(text, 58, fill).str();
}

TEST_F(EditHelp, BoxTextsColoursAndShadow) {
  WriteSystem(3);
  FillWithPattern();
  Window(2, 6, 79, 19);
  GotoXY(4, 5);
  SetTextAttr(0x1B);
  const ConsoleState state = SaveConsoleState();
  const ScreenCells before = TextBuffer();
  keys.AddCheck([&] {
    EXPECT_EQ(ScreenText(5, 11, 11), "\xD5");
    EXPECT_EQ(ScreenText(5, 70, 70), "\xB8");
    EXPECT_EQ(ScreenText(5, 12, 69), Centred("\xB5 EDIT HELP \xC6", '\xCD'));
    EXPECT_EQ(ScreenText(6, 11, 70), "\xB3" + std::string(58, ' ') + "\xB3");
    EXPECT_EQ(ScreenText(7, 12, 69), Centred("Type Your Description Here"));
    EXPECT_EQ(ScreenText(8, 12, 69), Centred("ESC To Abort Edit"));
    EXPECT_EQ(ScreenText(9, 12, 69), Centred("<ENTER> To Move To Next Line"));
    EXPECT_EQ(ScreenText(10, 12, 69), Centred("  <ENTER> On Last Line To Finish"));
    EXPECT_EQ(ScreenText(11, 12, 69), Centred("You have 3 Lines For The Description"));
    EXPECT_EQ(ScreenText(12, 12, 69), std::string(58, ' '));
    EXPECT_EQ(ScreenText(19, 11, 11), "\xD4");
    EXPECT_EQ(ScreenText(19, 12, 69), Centred("\xB5 Hit A Key \xC6", '\xCD'));
    EXPECT_EQ(ScreenText(19, 70, 70), "\xBE");
    EXPECT_EQ(AttrAt(11, 5), 0x74);   // Red on LightGray
    EXPECT_EQ(AttrAt(40, 5), 0x74);
    EXPECT_EQ(AttrAt(40, 19), 0x74);
    EXPECT_EQ(AttrAt(40, 7), 0x70);   // Black on LightGray
    EXPECT_EQ(AttrAt(40, 11), 0x70);
    EXPECT_EQ(AttrAt(40, 14), 0x74);  // the interior keeps the frame's colours
    // The shadow: row 4 from column 13 for 60 cells, columns 71-72 of rows 4-18.
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        const bool box = col >= 11 && col <= 70 && row >= 5 && row <= 19;
        const bool shadow = (row == 4 && col >= 13 && col <= 72) ||
                            (col >= 71 && col <= 72 && row >= 4 && row <= 18);
        const Cell was = before[CellIndex(col, row)], now = TextBuffer()[CellIndex(col, row)];
        if (shadow) {
          ASSERT_EQ(now.attr, 0x08) << col << "," << row;
          ASSERT_EQ(now.ch, was.ch) << col << "," << row;
        } else if (!box) {
          ASSERT_EQ(now, was) << col << "," << row;
        }
      }
  });
  keys.AddExtended(scan::kDown);
  ShowEditHelp();
  EXPECT_TRUE(keys.script_done());
  EXPECT_EQ(ScreenDifferences(before, TextBuffer()), "");
  EXPECT_EQ(SaveConsoleState(), state);
  EXPECT_EQ(paints, 0);
}

TEST_F(EditHelp, LineCountIsReadWhenTheHelpOpens) {
  struct Case {
    bool file;
    uint8_t lines;
    const char* shown;
  } const cases[] = {
      {false, 0, "You have 4 Lines For The Description"},
      {true, 2, "You have 2 Lines For The Description"},
      {true, 0, "You have 1 Lines For The Description"},
      {true, 200, "You have 5 Lines For The Description"},
  };
  for (const Case& c : cases) {
    if (c.file)
      WriteSystem(c.lines);
    else
      host.Remove("C:\\SF\\SFSYSTEM.DAT");
    keys.AddCheck([&c] { EXPECT_EQ(ScreenText(11, 12, 69), Centred(c.shown)) << c.shown; });
    keys.AddChar(' ');
    ShowEditHelp();
  }
}

// The editor keeps the count it opened with; the help shows the file's.
TEST_F(EditHelp, EditorAndHelpDisagreeWhenTheCountChangesMeanwhile) {
  WriteSystem(3);
  Press(Typed("a"));
  keys.AddCheck([this] { WriteSystem(2); });
  Press(Ext(scan::kAltH));
  keys.AddCheck(
      [] { EXPECT_EQ(ScreenText(11, 12, 69), Centred("You have 2 Lines For The Description")); });
  Press(Ext(scan::kF10) + Times(3, kEnterKey));
  EXPECT_EQ(EditDescription(kOldEntry, 1, true, RecordPaint).str(), kPrefix + "a");
  EXPECT_TRUE(keys.script_done()) << "three lines, as when the editor opened";
}

TEST_F(EditHelp, ArrowOrFunctionKeyClosesItWithoutTyping) {
  WriteSystem(1);
  for (uint8_t closing : {scan::kLeft, scan::kF1, scan::kAltX}) {
    ScreenCells before;
    Press(Typed("ab"));
    keys.AddCheck([&] { before = TextBuffer(); });
    Press(Ext(scan::kAltH) + Ext(closing));
    keys.AddCheck([&] { EXPECT_EQ(ScreenDifferences(before, TextBuffer()), "") << +closing; });
    Press(kEnterKey);
    EXPECT_EQ(EditDescription(kOldEntry, 1, true, RecordPaint).str(), kPrefix + "ab") << +closing;
    EXPECT_TRUE(keys.script_done());
  }
  EXPECT_EQ(keys.beeps(), 0);
}

}  // namespace
