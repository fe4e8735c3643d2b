#include "editor/description_editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/terminal/console.h"
#include "support/editor_harness.h"

namespace {

class DescriptionEditor : public EditorHarness {};

const std::string kRuler = "[" + std::string(44, '-') + "]";

struct KeyCase {
  const char* name;
  uint8_t lines;  // DescriptionLineCount in the system record
  Script script;
  std::string expected;  // the whole entry text afterwards
  int beeps;
};

TEST_F(DescriptionEditor, KeyTable) {
  const std::string a38(38, 'a'), a42(42, 'a'), a43(43, 'a');
  const std::vector<KeyCase> cases = {
      // Typing and finishing.
      {"typed then ENTER to the end", 4, Typed("abc") + Times(4, kEnterKey), kPrefix + "abc", 0},
      {"one line: text then ENTER", 1, Typed("new") + kEnterKey, kPrefix + "new", 0},
      {"empty lines leave no trace", 4,
       Typed("one") + kEnterKey + Typed("two") + kEnterKey + kEnterKey + Typed("four") + kEnterKey,
       kPrefix + "one" + kSep + "two" + kSep + "four", 0},
      {"CTRL-B is a separator", 4, Typed("a\x02") + Typed("b") + Times(4, kEnterKey),
       kPrefix + "a" + kSep + "b", 0},
      {"other control codes are typed", 4, Typed("a\x01\x09z") + Times(4, kEnterKey),
       kPrefix + "a\x01\x09z", 0},
      {"extended keys are ignored", 4,
       Typed("a") + Ext(scan::kLeft) + Ext(scan::kF1) + Ext(scan::kDown) + Typed("b") +
           Times(4, kEnterKey),
       kPrefix + "ab", 0},
      // Word wrap after 43 characters.
      {"wrap moves the last word", 4, Typed(a38 + " bbbb") + Typed("c") + Times(3, kEnterKey),
       kPrefix + a38 + " " + kSep + "bbbbc", 0},
      {"wrap after a trailing space moves nothing", 4,
       Typed(a42 + " ") + Typed("c") + Times(3, kEnterKey), kPrefix + a42 + " " + kSep + "c", 0},
      {"wrap without a space moves nothing", 4, Typed(a43) + Typed("b") + Times(3, kEnterKey),
       kPrefix + a43 + kSep + "b", 0},
      // The moved word fills the last line past its 42: ENTER waits for BACKSPACE.
      {"wrap of a word after a leading space", 2,
       Typed(" " + std::string(42, 'w')) + Typed("x") + kEnterKey + kBackspaceKey +
           kBackspaceKey + kEnterKey,
       kPrefix + " " + kSep + std::string(41, 'w'), 1},
      // The full last line refuses everything but BACKSPACE.
      {"full last line", 1,
       Typed(std::string(42, 'x')) + kEnterKey + kEscKey + Ext(scan::kF1) + Typed("y") +
           Ext(scan::kAltH) + kBackspaceKey + kEnterKey,
       kPrefix + std::string(41, 'x'), 7},
      {"full second of two lines", 2,
       Typed("a") + kEnterKey + Typed(std::string(42, 'y')) + kEnterKey + kBackspaceKey +
           kEnterKey,
       kPrefix + "a" + kSep + std::string(41, 'y'), 1},
      {"41 characters on the last line finish", 1, Typed(std::string(41, 'x')) + kEnterKey,
       kPrefix + std::string(41, 'x'), 0},
      // BACKSPACE.
      {"BACKSPACE in a line", 4, Typed("abd") + kBackspaceKey + Typed("c") + Times(4, kEnterKey),
       kPrefix + "abc", 0},
      {"BACKSPACE across lines", 4,
       Typed("abc") + kEnterKey + Typed("de") + kEnterKey + kBackspaceKey + Typed("X") +
           Times(3, kEnterKey),
       kPrefix + "abc" + kSep + "dX", 0},
      {"BACKSPACE to an empty earlier line", 4,
       Typed("a") + kEnterKey + kEnterKey + kBackspaceKey + Typed("b") + Times(3, kEnterKey),
       kPrefix + "a" + kSep + "b", 0},
      {"BACKSPACE on an empty line 1", 4, kBackspaceKey + Typed("a") + Times(4, kEnterKey),
       kPrefix + "a", 1},
      {"BACKSPACE empties line 1, then ENTER abandons", 4,
       Typed("a") + kEnterKey + kBackspaceKey + kEnterKey, kOldEntry, 0},
      // Abandoning.
      {"ESC first", 4, kEscKey, kOldEntry, 0},
      {"ENTER first", 4, kEnterKey, kOldEntry, 0},
      {"ESC after typing", 4, Typed("abc") + kEnterKey + Typed("d") + kEscKey, kOldEntry, 0},
      // The line count brought into 1..5.
      {"a count of 0 offers one line", 0, Typed("abc") + kEnterKey, kPrefix + "abc", 0},
      {"a count of 9 offers five lines", 9,
       Typed("1") + kEnterKey + Typed("2") + kEnterKey + Typed("3") + kEnterKey + Typed("4") +
           kEnterKey + Typed("5") + kEnterKey,
       kPrefix + "1" + kSep + "2" + kSep + "3" + kSep + "4" + kSep + "5", 0},
  };
  for (const KeyCase& c : cases) {
    WriteSystem(c.lines);
    Press(c.script);
    const int beeps_before = keys.beeps();
    Text result;
    ASSERT_NO_THROW(result = Edit(kOldEntry)) << c.name;
    EXPECT_EQ(result.str(), c.expected) << c.name;
    EXPECT_EQ(keys.beeps() - beeps_before, c.beeps) << c.name;
    EXPECT_TRUE(keys.script_done()) << c.name;
  }
}

TEST_F(DescriptionEditor, SystemRecordFlags) {
  const std::string lower = EntryLine("file.zip", 512, "05-17-96", "old stuff");
  const std::string lower_prefix = lower.substr(0, 33);
  const std::string capitalised = "File.zip" + lower_prefix.substr(8) + "New Game";
  struct Case {
    const char* name;
    std::optional<HostSystem> system;  // none: no SFSYSTEM.DAT
    std::string expected;
  } const cases[] = {
      {"no system file", std::nullopt, lower_prefix + "new game"},
      {"neither flag", HostSystem{4, "joe sysop", 0, 0}, lower_prefix + "new game"},
      {"capitalise", HostSystem{4, "joe sysop", 1, 0}, capitalised},
      {"uploader line", HostSystem{4, "joe sysop", 0, 1},
       lower_prefix + "new game" + kSep + "Uploaded By: joe sysop"},
      {"both, the uploader line not capitalised", HostSystem{4, "joe sysop", 7, 255},
       capitalised + kSep + "Uploaded By: joe sysop"},
      {"an empty sysop name", HostSystem{4, "", 0, 1},
       lower_prefix + "new game" + kSep + "Uploaded By: "},
  };
  for (const Case& c : cases) {
    if (c.system)
      host.WriteSystem("C:\\SF\\", *c.system);
    else
      host.Remove("C:\\SF\\SFSYSTEM.DAT");
    Press(Typed("new game") + Times(4, kEnterKey));
    EXPECT_EQ(Edit(lower).str(), c.expected) << c.name;
    // Abandoning gives the entry back as it came, whatever the flags say.
    Press(kEscKey);
    EXPECT_EQ(Edit(lower).str(), lower) << c.name;
    Press(kEnterKey);
    EXPECT_EQ(Edit(lower).str(), lower) << c.name;
  }
}

TEST_F(DescriptionEditor, ANameColumnInCapitalsIsKept) {
  WriteSystem(1, 1, 0);
  Press(Typed("new game") + kEnterKey);
  EXPECT_EQ(Edit(kOldEntry).str(), kPrefix + "New Game");
}

TEST_F(DescriptionEditor, ResultIsCutAt255Characters) {
  WriteSystem(5, 0, 1, std::string(31, 'S'));
  Press(Times(4, Typed(std::string(43, 'a')) + kEnterKey) + Typed(std::string(41, 'b')) +
        kEnterKey);
  std::string full = kPrefix;
  for (int i = 0; i < 4; ++i) full += std::string(43, 'a') + kSep;
  full += std::string(41, 'b') + kSep + "Uploaded By: " + std::string(31, 'S');
  ASSERT_GT(full.size(), 255u);
  EXPECT_EQ(Edit(kOldEntry).str(), full.substr(0, 255));
}

TEST_F(DescriptionEditor, ShortOldEntryBecomesThePrefixPaddedTo33Columns) {
  const std::string hand_made = "HAND.ZIP    0,5";
  WriteSystem(1);
  Press(Typed("new") + kEnterKey);
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(5, 1, 16), "HAND.ZIP    0,5 ");
    EXPECT_EQ(ScreenText(7, 33, 78), kRuler) << ScreenDump();
    EXPECT_EQ(ScreenText(8, 11, 33), "Enter new description: ");
  });
  EXPECT_EQ(Edit(hand_made).str(), hand_made + std::string(33 - hand_made.size(), ' ') + "new");
}

TEST_F(DescriptionEditor, OpensWithTheOldEntryTheRulerAndThePrompt) {
  const std::string old = kOldEntry + kSep + "Second" + kSep + kSep + "X";
  WriteSystem(4);
  FillWithPattern();
  const ScreenCells before = TextBuffer();
  Press(kEscKey);
  keys.AddCheck([&] {
    EXPECT_EQ(ScreenText(5), PadTo(old.substr(0, 48), 80)) << ScreenDump();
    for (int col = 1; col <= 12; ++col) EXPECT_EQ(AttrAt(col, 5), 0x0F) << col;
    for (int col = 13; col <= 22; ++col) EXPECT_EQ(AttrAt(col, 5), 0x0E) << col;
    for (int col = 23; col <= 32; ++col) EXPECT_EQ(AttrAt(col, 5), 0x0A) << col;
    for (int col = 33; col <= 48; ++col) EXPECT_EQ(AttrAt(col, 5), 0x0B) << col;
    // Each separator starts a row at column 34; a second one right behind
    // the first shows as its character.
    EXPECT_EQ(ScreenText(6), std::string(33, ' ') + PadTo("Second", 47));
    EXPECT_EQ(ScreenText(7), std::string(33, ' ') + PadTo("\x02X", 47));
    EXPECT_EQ(AttrAt(34, 7), 0x0B);
    EXPECT_EQ(ScreenText(8), std::string(80, ' '));
    EXPECT_EQ(ScreenText(9, 33, 78), kRuler);
    EXPECT_EQ(AttrAt(33, 9), 0x0F);
    EXPECT_EQ(ScreenText(10, 11, 33), "Enter new description: ");
    EXPECT_EQ(AttrAt(11, 10), 0x0F);
    EXPECT_EQ(CharAt(34, 10), '_');
    EXPECT_EQ(AttrAt(34, 10), 0x8F);  // blinking White on Black
    EXPECT_EQ(keys.last_cursor().column, 34);
    EXPECT_EQ(keys.last_cursor().row, 10);
    // The window is cleared to Black; the rows around it stay as they were.
    for (int row = 5; row <= 20; ++row)
      for (int col = 1; col <= 80; ++col)
        ASSERT_EQ(AttrAt(col, row) & 0xF0, 0) << col << "," << row;
    for (int row : {1, 2, 3, 4, 21, 22, 23, 24, 25})
      EXPECT_EQ(FrameText(TextBuffer(), row, 1, 80), FrameText(before, row, 1, 80)) << row;
    EXPECT_GT(paints, 0);
    EXPECT_EQ(painted_entry, 1);
    EXPECT_EQ(painted_title, "- Enter Description Here - ");
  });
  Edit(old);
}

TEST_F(DescriptionEditor, PromptsCursorAndWrapOnScreen) {
  WriteSystem(4);
  const std::string a38(38, 'a');
  // Row 5 old entry, 7 ruler, 8 line 1, 9 line 2.
  Press(Typed("abc"));
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(8, 34, 37), "abc_");
    EXPECT_EQ(AttrAt(34, 8), 0x0F);
    EXPECT_EQ(AttrAt(37, 8), 0x8F);
  });
  Press(kEnterKey);
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(8, 34, 37), "abc ") << "the old cursor is erased";
    EXPECT_EQ(ScreenText(9, 31, 34), "2> _");
    EXPECT_EQ(AttrAt(31, 9), 0x0B);
    EXPECT_EQ(AttrAt(33, 9), 0x0B);
  });
  Press(kBackspaceKey);
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(8, 34, 37), "ab_ ");
    EXPECT_EQ(ScreenText(9, 31, 34), "2>  ") << "the prompt stays for the row's next use";
  });
  Press(Typed("c") + kEnterKey + Typed(a38 + " bbbb") + Typed("c"));
  keys.AddCheck([a38] {
    EXPECT_EQ(ScreenText(9, 34, 80), a38 + std::string(9, ' '));
    EXPECT_EQ(ScreenText(10, 31, 39), "3> bbbbc_");
    EXPECT_EQ(AttrAt(34, 10), 0x0F);
  });
  Press(kEscKey);
  Edit(kOldEntry);
}

TEST_F(DescriptionEditor, HelpFromTheEditorChangesNothingTyped) {
  WriteSystem(4);
  Press(Typed("ab") + Ext(scan::kAltH) + Ext(scan::kLeft) + Typed("c") + Ext(scan::kAltH) +
        Ext(scan::kF1) + Times(4, kEnterKey));
  EXPECT_EQ(Edit(kOldEntry).str(), kPrefix + "abc");
  EXPECT_EQ(keys.beeps(), 0);
}

// A hand-made entry of very many description lines shows only as much of
// itself as leaves room for the ruler and all five typed lines.
TEST_F(DescriptionEditor, LongOldEntryLeavesRoomForEveryLine) {
  std::string many = kPrefix + "x";
  for (int i = 0; i < 40; ++i) many += kSep + "x";
  WriteSystem(5);
  Press(Times(4, Typed("l") + kEnterKey) + Typed("l"));
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(5, 1, 8), "FILE.ZIP") << ScreenDump();
    EXPECT_EQ(ScreenText(13, 34, 34), "x");
    EXPECT_EQ(ScreenText(14), std::string(80, ' '));
    EXPECT_EQ(ScreenText(15, 33, 78), kRuler);
    EXPECT_EQ(ScreenText(16, 11, 35), "Enter new description: l ");
    EXPECT_EQ(ScreenText(20, 31, 36), "5> l_ ");
  });
  Press(kEnterKey);
  EXPECT_EQ(Edit(many).str(), kPrefix + "l" + kSep + "l" + kSep + "l" + kSep + "l" + kSep + "l");
}

// An old entry cut to fit ends its last row shown in "..." in the
// description's colours: after the text where the row has room, over the
// row's last three cells where the text fills it.
TEST_F(DescriptionEditor, ACutOldEntryEndsItsLastRowInDots) {
  struct Case {
    const char* name;
    std::string entry;
    int dots_column;
    std::string before_dots;  // from column 34 on the last row
  };
  std::string lines = kPrefix + "x";
  for (int i = 0; i < 40; ++i) lines += kSep + "x";
  std::string wrapped = kPrefix + "x";
  for (int i = 0; i < 7; ++i) wrapped += kSep + "x";
  wrapped += kSep + std::string(100, 'y');
  const std::vector<Case> cases = {
      {"cut at a line", lines, 35, "x"},
      {"cut inside a line", wrapped, 78, std::string(44, 'y')},
      {"not cut", kPrefix + "x" + kSep + "x", 0, ""},
  };
  WriteSystem(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys.AddCheck([&c] {
      const int last_row = 13;  // 20 less the ruler's two rows and five lines
      if (c.dots_column == 0) {
        EXPECT_EQ(ScreenText(6, 34, 37), "x   ") << ScreenDump();
        EXPECT_EQ(ScreenText(last_row), std::string(80, ' '));
        return;
      }
      EXPECT_EQ(ScreenText(last_row, 34, c.dots_column + 2), c.before_dots + "...") << ScreenDump();
      for (int column = c.dots_column; column < c.dots_column + 3; ++column)
        EXPECT_EQ(AttrAt(column, last_row), 0x0B);  // LightCyan on Black
      EXPECT_EQ(ScreenText(last_row + 1), std::string(80, ' '));
    });
    Press(kEscKey);
    Edit(c.entry);
  }
}

TEST_F(DescriptionEditor, ScreenComesBackWithTheRowRepaintedInItsTagColour) {
  WriteSystem(4);
  for (uint8_t tagged : {0, 1}) {
    for (bool abandon : {false, true}) {
      Listing[1].tagged = tagged;
      FillWithPattern();
      Window(2, 6, 79, 19);
      GotoXY(1, 3);
      SetTextAttr(0x1B);
      const ConsoleState state = SaveConsoleState();
      const ScreenCells before = TextBuffer();
      Press(abandon ? kEscKey : Typed("new") + Times(4, kEnterKey));
      const Text result = Edit(kOldEntry, /*no_redraw=*/false);
      const std::string row = PadTo(result.str(), 77);
      const uint8_t attr = tagged ? 0x1E : 0x1B;  // Yellow or LightCyan, on the bar's Blue
      for (int r = 1; r <= 25; ++r)
        for (int col = 1; col <= 80; ++col) {
          const bool repainted = r == 8 && col >= 2 && col <= 78;
          const Cell cell = TextBuffer()[CellIndex(col, r)];
          if (repainted) {
            ASSERT_EQ(cell.ch, static_cast<uint8_t>(row[col - 2])) << col;
            ASSERT_EQ(cell.attr, attr) << col;
          } else {
            ASSERT_EQ(cell, before[CellIndex(col, r)]) << col << "," << r;
          }
        }
      EXPECT_EQ(SaveConsoleState(), state);
    }
  }
}

TEST_F(DescriptionEditor, NoRedrawLeavesTheScreenExactly) {
  WriteSystem(4);
  FillWithPattern();
  Window(2, 6, 79, 19);
  GotoXY(1, 3);
  SetTextAttr(0x1B);
  const ConsoleState state = SaveConsoleState();
  const ScreenCells before = TextBuffer();
  Press(Typed("new") + Times(4, kEnterKey));
  EXPECT_EQ(Edit(kOldEntry, /*no_redraw=*/true).str(), kPrefix + "new");
  EXPECT_EQ(ScreenDifferences(before, TextBuffer()), "");
  EXPECT_EQ(SaveConsoleState(), state);
}

TEST_F(DescriptionEditor, OnAnEmptyListingOnlyBeeps) {
  ListingEmpty = true;
  FillWithPattern();
  const ScreenCells before = TextBuffer();
  const ConsoleState state = SaveConsoleState();
  Press(Typed("a"));
  EXPECT_EQ(Edit(kOldEntry).str(), kOldEntry);
  EXPECT_EQ(keys.beeps(), 1);
  EXPECT_FALSE(keys.script_done()) << "no key was read";
  EXPECT_EQ(ScreenDifferences(before, TextBuffer()), "");
  EXPECT_EQ(SaveConsoleState(), state);
  EXPECT_EQ(paints, 0);
}

}  // namespace
