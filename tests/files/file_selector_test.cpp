/*
 * Plays scripted sessions in the file selector and compares the screen's text and colours, the
 * number of beeps and the listing files on disk with what is expected. Each test opens an area
 * with OpenListing, then queues keys with checks between them. Nothing happens until Run() plays
 * that queue in order, so a check sees the screen as the keys before it left it, and variables it
 * captures by reference must live until Run() returns. Expectations placed after Run() see the
 * final files and the beep total of the whole session.
 */
#include <gtest/gtest.h>

#include "support/program_harness.h"

namespace {

// The list window has 14 rows: list row r is screen row 5 + r, so rows 1 to 14 are screen rows 6
// to 19. The helpers read the screen back into entry numbers and a bar row, so tests can speak of
// positions instead of text.
class FileSelectorTest : public ProgramHarness {
 protected:
  // One area whose listing has `count` entries F01.ZIP, F02.ZIP, ... with
  // descending sizes, opened with ENTER.
  void OpenListing(int count, const std::vector<std::string>& header = {"Banner"}) {
    MakeAreas(1);
    // Sizes fall as the numbers rise, F01 having 999 and F02 998, so a sort by size turns the
    // order round and is easy to see.
    for (int i = 1; i <= count; ++i)
      entries.push_back(EntryLine(Name(i), 1000 - i, "01-01-96", "File " + std::to_string(i)));
    host.WriteListing("C:\\A1\\SFFILES.BBS", header, entries);
    keys.AddChar(13);
  }
  // The number is padded to two digits because EntryOnRow reads exactly two back. Counts up to 99
  // keep that form.
  static std::string Name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.ZIP", i);
    return name;
  }
  // The entry number shown on list row `row`, or 0 for a blank row.
  static int EntryOnRow(int row) {
    // Takes the seven columns of the name: "F15.ZIP" gives "15" and so 15. The test for 'F' comes
    // first because std::stoi would throw on the spaces of a blank row.
    std::string line = ScreenText(5 + row, 2, 8);
    if (line[0] != 'F') return 0;
    return std::stoi(line.substr(1, 2));
  }
  // Looks only at the background half of the attribute, so the bar is found on a tagged entry
  // (0x1E) as well as an untagged one (0x1B), while rows off the bar (0x03 or 0x0C) do not match.
  static int BarRow() {
    for (int row = 1; row <= 14; ++row)
      if ((AttrAt(2, 5 + row) & 0xF0) == 0x10) return row;
    return 0;
  }
  // Checks the position after one key: top is the entry on the first row and bar_row the bar's
  // row, so the selected entry is top + bar_row - 1. Top 2 with bar row 14 means entry 15.
  void Press(int scan_code, int top, int bar_row) {
    keys.AddExtended(static_cast<uint8_t>(scan_code));
    keys.AddCheck([top, bar_row] {
      EXPECT_EQ(EntryOnRow(1), top) << ScreenDump();
      EXPECT_EQ(BarRow(), bar_row) << ScreenDump();
    });
  }
  // The entry lines in the order first written, with F01 at index 0. Tests build the expected file
  // contents from them.
  std::vector<std::string> entries;
};

TEST_F(FileSelectorTest, FirstPageShowsEntriesUnderTheBar) {
  OpenListing(3);
  keys.AddCheck([this] {
    EXPECT_EQ(ScreenText(4), CentreExpect("- Select A File To Work On -", 80));
    // The entry is padded with spaces to 77 characters, the width of columns 2 to 78, so leftovers
    // behind a short line would show up.
    EXPECT_EQ(ScreenText(6, 2, 78), entries[0] + std::string(77 - entries[0].size(), ' '));
    EXPECT_EQ(AttrAt(2, 6), 0x1B);
    EXPECT_EQ(AttrAt(2, 7), 0x03);
    EXPECT_EQ(ScreenText(9, 2, 79), std::string(78, ' '));
    EXPECT_EQ(ScreenText(21, 2, 79), CentreExpect("Area 1"));
    EXPECT_EQ(AttrAt(40, 21), 0x1E);
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 1 of 3    Tagged : 0"));
  });
  EXPECT_EQ(Run(), kScriptEnded);
}

TEST_F(FileSelectorTest, OneEntryRefusesEveryMovement) {
  OpenListing(1);
  // With a single entry there is nowhere to go, so each of the six keys beeps. SPACE still tags
  // and adds no beep although the bar cannot step down, which keeps the total at 6.
  for (int s : {scan::kUp, scan::kDown, scan::kPgUp, scan::kPgDn, scan::kHome, scan::kEnd})
    keys.AddExtended(static_cast<uint8_t>(s));
  keys.AddChar(' ');
  keys.AddCheck([] {
    EXPECT_EQ(AttrAt(2, 6), 0x1E) << "tagged, and the bar stays";
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 1 of 1    Tagged : 1"));
  });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 6);
}

TEST_F(FileSelectorTest, FourteenEntriesFillTheWindowWithoutScrolling) {
  OpenListing(14);
  Press(scan::kEnd, 1, 14);
  Press(scan::kHome, 1, 1);
  EXPECT_EQ(Run(), kScriptEnded);
}

TEST_F(FileSelectorTest, FifteenEntriesScrollByOneRow) {
  OpenListing(15);
  // Thirteen steps bring the bar from row 1 to row 14 without scrolling. The fourteenth has no row
  // left, so the list moves up by one and entry 2 becomes the top.
  for (int i = 0; i < 13; ++i) keys.AddExtended(scan::kDown);
  Press(scan::kDown, 2, 14);
  keys.AddCheck([] { EXPECT_EQ(EntryOnRow(14), 15); });
  Press(scan::kPgUp, 2, 1);  // from 15: to entry 2, page 2..15
  Press(scan::kUp, 1, 1);    // inserts entry 1 above
  keys.AddCheck([] { EXPECT_EQ(EntryOnRow(14), 14); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 0);
}

TEST_F(FileSelectorTest, PagingTwentyEntries) {
  OpenListing(20);
  for (int i = 0; i < 9; ++i) keys.AddExtended(scan::kDown);
  Press(scan::kPgDn, 20, 1);  // from 10: entry 20 alone on the top row
  keys.AddCheck([] { EXPECT_EQ(EntryOnRow(2), 0); });
  // A page up goes back 13 entries, so 20 leads to 7. The next one would pass the start, 7 - 13
  // being below 1, and stops at entry 1.
  Press(scan::kPgUp, 7, 1);
  Press(scan::kPgUp, 1, 1);
  // END shows the last full page: with 20 entries and 14 rows the top entry is 20 - 14 + 1 = 7.
  Press(scan::kEnd, 7, 14);
  keys.AddCheck(
      [] { EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 20 of 20    Tagged : 0")); });
  EXPECT_EQ(Run(), kScriptEnded);
}

TEST_F(FileSelectorTest, TagColoursAndTagAll) {
  OpenListing(3);
  keys.AddChar(' ');  // tags entry 1 and steps down
  keys.AddCheck([] {
    EXPECT_EQ(AttrAt(2, 6), 0x0C);
    EXPECT_EQ(AttrAt(2, 7), 0x1B);
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 2 of 3    Tagged : 1"));
  });
  keys.AddExtended(scan::kAltT);
  keys.AddCheck([] {
    // Tagging all recolours the whole window, including the blank rows below entry 3. Row 7 is
    // left out because it carries the bar, whose tagged colour is checked separately.
    for (int row = 6; row <= 19; ++row) {
      if (row == 7) continue;
      EXPECT_EQ(AttrAt(2, row), 0x0C) << row;
      EXPECT_EQ(AttrAt(78, row), 0x0C) << row;
      EXPECT_EQ(AttrAt(79, row), 0x03) << row;  // not recoloured
    }
    EXPECT_EQ(AttrAt(2, 7), 0x1E);
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 2 of 3    Tagged : 3"));
  });
  keys.AddExtended(scan::kAltU);
  keys.AddCheck([] {
    for (int row = 6; row <= 19; ++row)
      if (row != 7) {
        EXPECT_EQ(AttrAt(40, row), 0x03) << row;
      }
    EXPECT_EQ(AttrAt(2, 7), 0x1B);
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 2 of 3    Tagged : 0"));
  });
  EXPECT_EQ(Run(), kScriptEnded);
}

TEST_F(FileSelectorTest, PlaceholderListingRefusesTheEntryCommands) {
  // A count of 0 writes the banner and no entries, which is what brings up the placeholder.
  OpenListing(0);
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(6, 2, 17), "[No Files Found]");
    EXPECT_EQ(AttrAt(2, 6), 0x1B);
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 0 of 0    Tagged : 0"));
  });
  // SPACE and the five scan codes that follow are six refusals, hence the six beeps expected at
  // the end.
  keys.AddChar(' ');
  for (int s : {scan::kAltT, scan::kAltU, scan::kF2, scan::kF3, scan::kF4})
    keys.AddExtended(static_cast<uint8_t>(s));
  keys.AddChar(27);  // nothing changed: leaves without asking
  keys.AddCheck([] { EXPECT_EQ(ScreenText(6, 2, 22), "File Area # 1:  Area "); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 6);
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"), "Banner\r\n");
}

TEST_F(FileSelectorTest, LeavingAfterOnlyTaggingDoesNotAsk) {
  OpenListing(3);
  keys.AddChar(' ');
  keys.AddExtended(scan::kDown);
  keys.AddChar(27);
  keys.AddCheck(
      [] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  // A save over an existing listing leaves a backup, so its absence shows that tagging alone did
  // not cause one.
  EXPECT_FALSE(host.Exists("C:\\A1\\SFFILES.BAK"));
}

TEST_F(FileSelectorTest, NothingTaggedCarriesOverToTheNextPass) {
  OpenListing(3);
  keys.AddExtended(scan::kAltT);
  keys.AddChar(27);
  keys.AddChar(13);  // the same area again
  // The second opening starts from clean tags: the counter is back at 0 and row 7 has the plain
  // 0x03 instead of the tagged 0x0C.
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 1 of 3    Tagged : 0"));
    EXPECT_EQ(AttrAt(2, 7), 0x03);
  });
  EXPECT_EQ(Run(), kScriptEnded);
}

TEST_F(FileSelectorTest, SortingThenLeavingAsksAndYesSaves) {
  OpenListing(3);
  std::string original;
  // Read while the script runs, before the sort and the save, to have the bytes that the backup
  // must hold later.
  keys.AddCheck([this, &original] { original = host.ReadFile("C:\\A1\\SFFILES.BBS"); });
  keys.AddExtended(scan::kF4);  // by size: F03, F02, F01
  keys.AddCheck([] { EXPECT_EQ(EntryOnRow(1), 3); });
  // Moves the bar off row 1, so that finding it there again after ESC shows the list was started
  // afresh.
  keys.AddExtended(scan::kDown);
  keys.AddChar(27);
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(11, 16, 64), CentreExpect("Area 1", 49));
    EXPECT_EQ(ScreenText(12, 16, 64), CentreExpect("Has Been Changed. Save? ", 49));
    EXPECT_EQ(AttrAt(20, 11), 0x4F);
  });
  keys.AddChar(27);  // ESC to the question: stays, on the first page
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(4), CentreExpect("- Select A File To Work On -", 80));
    EXPECT_EQ(BarRow(), 1);
    EXPECT_EQ(EntryOnRow(1), 3);
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 1 of 3    Tagged : 0"));
  });
  keys.AddChar(27);
  keys.AddChar('y');
  keys.AddCheck(
      [] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"),
            "Banner\r\n" + entries[2] + "\r\n" + entries[1] + "\r\n" + entries[0] + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BAK"), original);
}

TEST_F(FileSelectorTest, AnsweringNoLeavesTheListingAsItWas) {
  OpenListing(2);
  keys.AddExtended(scan::kF2);
  keys.AddChar(27);
  keys.AddChar('n');
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"),
            "Banner\r\n" + entries[0] + "\r\n" + entries[1] + "\r\n");
  // Answering no must write nothing at all: the listing keeps its bytes and no backup appears.
  EXPECT_FALSE(host.Exists("C:\\A1\\SFFILES.BAK"));
}

TEST_F(FileSelectorTest, HelpPagesTurnWithEnterAndEscRestores) {
  OpenListing(20);
  // Leaves the bar on entry 2, so that the comparison at the end would notice a list redrawn from
  // its start.
  keys.AddExtended(scan::kDown);
  ScreenCells before{};
  keys.AddCheck([&before] { before = TextBuffer(); });
  keys.AddExtended(scan::kAltH);
  keys.AddCheck([] {
    // The bytes are code page 437 line-drawing characters: 0xCD is the double line that fills the
    // 58 columns of the border, and 0xB5 and 0xC6 are the end pieces on either side of the title.
    EXPECT_EQ(ScreenText(5, 12, 69), CentreExpect("\xB5 HELP \xC6", 58, '\xCD'));
    EXPECT_EQ(ScreenText(6, 15, 56), "M ............................ Move a File");
    EXPECT_EQ(ScreenText(17, 15, 30 + 15 + 16), "U " + std::string(28, '.') + " Uncatalog A File");
    EXPECT_EQ(
        ScreenText(19, 12, 69),
        CentreExpect("\xB5 Page 1 of 2 - ENTER for Next Screen - ESC To End \xC6", 58, '\xCD'));
    EXPECT_EQ(AttrAt(15, 6), 0x70);
    EXPECT_EQ(AttrAt(12, 5), 0x74);
    EXPECT_EQ(AttrAt(13, 4), 0x08);
  });
  // On the list D would ask to delete and Down would move the bar. While help is open both must do
  // nothing, not even beep.
  keys.AddChar('d');  // ignored
  keys.AddExtended(scan::kDown);
  keys.AddChar(13);
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(9, 15, 53), "ALT-P " + std::string(24, '.') + " [Unused]");
    EXPECT_EQ(ScreenText(10, 15, 62), "F1 " + std::string(27, '.') + " Re-Size This Area");
    EXPECT_EQ(ScreenText(11, 12, 69), std::string(58, ' ')) << "page 1's lower rows are gone";
    EXPECT_EQ(
        ScreenText(19, 12, 69),
        CentreExpect("\xB5 Page 2 of 2 - ENTER for Previous Screen - ESC To End \xC6", 58, '\xCD'));
  });
  // ENTER on the second page leads back to the first, shown by the U line returning on row 17.
  keys.AddChar(13);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(17, 15, 16), "U "); });
  keys.AddChar(27);
  keys.AddCheck([&before] { EXPECT_EQ(ScreenDifferences(before, TextBuffer()), ""); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 0);
}

}  // namespace

TEST_F(FileSelectorTest, ASaveKeepsWhatTheHostAppendedWhileTheAreaWasOpen) {
  OpenListing(2);
  const std::string upload = EntryLine("NEW.ZIP", 77, "02-02-96", "Uploaded meanwhile");
  // This check tests nothing: it is a hook that runs once the area is open and plays the part of
  // the host appending an entry to the file.
  keys.AddCheck([&] {
    host.WriteFile("C:\\A1\\SFFILES.BBS", host.ReadFile("C:\\A1\\SFFILES.BBS") + upload + "\r\n");
  });
  keys.AddExtended(scan::kF4);  // by size: F02, F01
  keys.AddChar(27);
  keys.AddChar('y');
  // No notice: straight back to the areas.
  keys.AddCheck(
      [] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  // The sorted entries come first and the appended line follows them untouched, so the save has to
  // look at the file again and not just write what was loaded.
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"),
            "Banner\r\n" + entries[1] + "\r\n" + entries[0] + "\r\n" + upload + "\r\n");
}

TEST_F(FileSelectorTest, ASaveOverAListingTheHostRewroteSaysTheBackupHoldsIt) {
  OpenListing(2);
  // A new header and one entry fewer: unlike the appended line above, this cannot be read as the
  // loaded listing with something added.
  const std::string rewritten = "Other banner\r\n" + entries[0] + "\r\n";
  keys.AddCheck([&] { host.WriteFile("C:\\A1\\SFFILES.BBS", rewritten); });
  keys.AddExtended(scan::kF4);
  keys.AddChar(27);
  keys.AddChar('y');
  keys.AddCheck([] {
    EXPECT_NE(ScreenText(12, 21, 57).find("SFFILES.BBS Was Changed Meanwhile"), std::string::npos)
        << ScreenDump();
    EXPECT_NE(ScreenText(13, 21, 57).find("SFFILES.BAK Holds That Version"), std::string::npos);
    // The list behind the notice still shows the operator's two entries, not the single one now in
    // the file.
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 1 of 2    Tagged : 0"));
  });
  keys.AddChar('x');
  keys.AddCheck(
      [] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  // The operator's version, under the header the file has now.
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"),
            "Other banner\r\n" + entries[1] + "\r\n" + entries[0] + "\r\n");
  // The backup holds the bytes that were on disk at the moment of the save, not those loaded when
  // the area was opened.
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BAK"), rewritten);
}
