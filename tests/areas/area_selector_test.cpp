/*
 * Tests the area selector through whole program runs. A test prepares area files on the harness's
 * host, queues keys and checks in the order they are to happen, and calls Run; the queued lambdas
 * execute during that call, at their place in the script. They read the screen by column and row,
 * so the expected strings and attributes fix the layout to the cell. AreaOnRow and BarRow turn
 * that into which area is on a list row and where the bar stands, and beep counts tell a refused
 * key from an ignored one.
 */
#include <gtest/gtest.h>

#include "areas/area_selector.h"
#include "platform/system_info.h"
#include "support/program_harness.h"

namespace {

class AreaSelectorTest : public ProgramHarness {
 protected:
  // The area number shown on list row `row` (1-14), or 0 for a blank row.
  int AreaOnRow(int row) {
    std::string line = ScreenText(5 + row, 2, 78);
    if (line.rfind("File Area #", 0) != 0) return 0;
    // The prefix is 11 characters, so the number starts at offset 11 and ends at the colon; stoi
    // skips the blank that pads "# 1".
    return std::stoi(line.substr(11, line.find(':') - 11));
  }
  // The list row that carries the bar (LightCyan on Blue), or 0.
  int BarRow() {
    int found = 0;
    for (int row = 1; row <= 14; ++row)
      if (AttrAt(2, 5 + row) == 0x1B) {
        // The scan goes on after a match so that a second bar is noticed.
        EXPECT_EQ(found, 0) << "two bars";
        found = row;
      }
    return found;
  }
  void ExpectTop(int area, int bar_row = 1) {
    EXPECT_EQ(AreaOnRow(1), area) << ScreenDump();
    EXPECT_EQ(BarRow(), bar_row);
  }
};

TEST_F(AreaSelectorTest, ListLinesCarryTheAreaNumberAndName) {
  MakeAreas(12);
  EXPECT_EQ(Run(), kScriptEnded);
  // The line's 22 characters and 55 blanks fill columns 2-78, and the last blank is column 79.
  EXPECT_EQ(ScreenText(6, 2, 79), "File Area # 1:  Area 1" + std::string(55, ' ') + " ");
  EXPECT_EQ(ScreenText(17, 2, 26), "File Area #12:  Area 12  ");
  EXPECT_EQ(AttrAt(2, 6), 0x1B);
  EXPECT_EQ(AttrAt(78, 6), 0x1B);
  EXPECT_EQ(AttrAt(79, 6), 0x03) << "the window's last column keeps the cleared window's colours";
  EXPECT_EQ(AttrAt(2, 7), 0x03);
  EXPECT_EQ(ScreenText(18, 2, 79), std::string(78, ' '));
}

TEST_F(AreaSelectorTest, PagingThroughThirtyAreas) {
  MakeAreas(30);
  struct Step {
    int scan;
    int top_area;
    int beeps;
  } steps[] = {
      {scan::kPgDn, 14, 0}, {scan::kPgDn, 27, 0}, {scan::kPgDn, 30, 0}, {scan::kPgDn, 30, 1},
      {scan::kPgUp, 17, 1}, {scan::kPgUp, 4, 1},  {scan::kPgUp, 1, 1},  {scan::kPgUp, 1, 2},
  };
  // A page is 13 areas, one less than the window's 14 rows, and stops at either end: 1, 14, 27, 30
  // and back 17, 4, 1. Beeps are a running total, so the refused PgDn's 1 stays through the pages
  // up until the refused PgUp makes it 2.
  for (const Step& step : steps) {
    keys.AddExtended(static_cast<uint8_t>(step.scan));
    // step is copied because the check runs inside Run, after this loop has ended.
    keys.AddCheck([this, step] {
      SCOPED_TRACE(step.top_area);
      ExpectTop(step.top_area);
      EXPECT_EQ(keys.beeps(), step.beeps);
    });
  }
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(AreaOnRow(2), 2);
}

TEST_F(AreaSelectorTest, StepsScrollAtBothEdgesOfTheWindow) {
  MakeAreas(30);
  for (int i = 0; i < 13; ++i) keys.AddExtended(scan::kDown);
  keys.AddCheck([this] { ExpectTop(1, 14); });
  keys.AddExtended(scan::kDown);  // from the 14th row: the list moves up one line
  keys.AddCheck([this] {
    ExpectTop(2, 14);
    EXPECT_EQ(AreaOnRow(14), 15);
  });
  // PgDn to area 21 (index 20) on the top row, then Up inserts area 20 above.
  keys.AddExtended(scan::kPgUp);
  keys.AddExtended(scan::kPgDn);
  // The bar was on area 15 when PgUp came; 15 - 13 = 2 and 2 + 13 = 15 puts the same area on the
  // top row.
  keys.AddCheck([this] { ExpectTop(15); });
  keys.AddExtended(scan::kDown);
  keys.AddExtended(scan::kUp);
  // The first Up undoes the Down; this one finds the bar on the top row, so area 14 is inserted
  // there and the last row shows 14 + 13 = 27.
  keys.AddExtended(scan::kUp);
  keys.AddCheck([this] {
    ExpectTop(14);
    EXPECT_EQ(AreaOnRow(14), 27) << "the bottom line is dropped";
  });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 0);
}

TEST_F(AreaSelectorTest, LongLinesAreCutSoTheWindowNeverScrollsByItself) {
  host.MapDrive('C');
  std::vector<HostArea> areas(1000, HostArea{"Area", "C:\\A\\"});
  // A name length byte of 60 runs on over the directory field, and 60
  // characters are taken: "File Area #1000:  " + 60 is 78 characters.
  areas[999].name = std::string(60, 'N');
  host.WriteAreas(areas);
  host.WriteNode("", "");
  // RememberedArea counts from 0, so 986 opens with area 987 on top.
  RememberedArea = 986;  // areas 987 to 1000 fill the window, 1000 on its last row
  keys.AddCheck([this] {
    ExpectTop(987);
    EXPECT_EQ(ScreenText(19, 2, 19), "File Area #1000:  ");
    // All 78 characters would fill the row to column 79 and, on the window's last row, push it up
    // a line; 77 are written, ending in column 78.
    EXPECT_EQ(CharAt(78, 19), 'N');
    EXPECT_EQ(CharAt(79, 19), ' ') << "the window's last column stays unwritten";
  });
  EXPECT_EQ(Run(), kScriptEnded);
}

TEST_F(AreaSelectorTest, KeysOutsideItsTableDoNothingAndMakeNoSound) {
  MakeAreas(30);
  keys.AddExtended(scan::kPgDn);
  keys.AddExtended(scan::kDown);
  ScreenCells before{};
  // Taken by reference, so before has to live until Run returns; it holds the screen with the bar
  // on area 15.
  keys.AddCheck([&before] { before = TextBuffer(); });
  // Home and End page the file list, not this one.
  for (int s : {scan::kHome, scan::kEnd, scan::kLeft, scan::kF3, scan::kF8, scan::kAltT})
    keys.AddExtended(static_cast<uint8_t>(s));
  for (uint8_t ch : {' ', 'x', '\t', 'E'}) keys.AddChar(ch);
  keys.AddCheck([this, &before] {
    EXPECT_EQ(ScreenDifferences(before, TextBuffer()), "");
    ExpectTop(14, 2);
  });
  EXPECT_EQ(Run(), kScriptEnded);
  // Zero beeps separates these keys from a movement that is refused, which does beep.
  EXPECT_EQ(keys.beeps(), 0);
}

TEST_F(AreaSelectorTest, F2SortsEveryAreaAndTheChoiceGoesOn) {
  MakeAreas(3);
  host.WriteConfs({0, 2, 0});
  const std::string big = EntryLine("BIG.ZIP", 900000, "01-02-94", "Big");
  const std::string small = EntryLine("SMALL.ZIP", 512, "07-03-03", "Small");
  // Both listings start in the wrong order for their area's sort type, and the two orders are
  // opposites: BIG.ZIP is first by name and last by size. The files written back thus show which
  // order was used.
  host.WriteListing("C:\\A1\\SFFILES.BBS", {"Banner"}, {small, big});
  host.WriteListing("C:\\A2\\SFFILES.BBS", {}, {big, small});
  keys.AddExtended(scan::kDown);
  ScreenCells before{};
  keys.AddCheck([&before] { before = TextBuffer(); });
  keys.AddExtended(scan::kF2);
  keys.AddCheck([this, &before] {
    EXPECT_EQ(ScreenDifferences(before, TextBuffer()), "");
    ExpectTop(1, 2);
  });
  keys.AddChar(13);  // area 2, sorted by size
  keys.AddCheck([] { EXPECT_EQ(ScreenText(6, 2, 10), "SMALL.ZIP"); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 0);
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"), "Banner\r\n" + big + "\r\n" + small + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\A2\\SFFILES.BBS"), small + "\r\n" + big + "\r\n");
  EXPECT_FALSE(host.Exists("C:\\A3\\SFFILES.BBS")) << "an area without a listing is passed over";
}

TEST_F(AreaSelectorTest, ASingleAreaRefusesEveryMovement) {
  MakeAreas(1);
  for (int s : {scan::kUp, scan::kDown, scan::kPgUp, scan::kPgDn})
    keys.AddExtended(static_cast<uint8_t>(s));
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 4);
  ExpectTop(1);
}

TEST_F(AreaSelectorTest, TheChosenAreaOpensTheNextPassOnTheTopRow) {
  MakeAreas(20);
  keys.AddExtended(scan::kPgDn);
  keys.AddExtended(scan::kDown);
  keys.AddChar(13);  // area 15, empty listing
  keys.AddChar(27);  // unchanged: leaves at once
  // The chosen area stood on row 2 when Enter was pressed; the next pass puts it on row 1.
  keys.AddCheck([this] { ExpectTop(15); });
  keys.AddChar(27);  // ESC in the area selector: shown again, nothing remembered
  keys.AddCheck([this] { ExpectTop(15); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_TRUE(host.Exists("C:\\A15\\SFFILES.BBS")) << "an empty listing is created";
}

TEST_F(AreaSelectorTest, StatusDisplayDescribesTheHighlightedArea) {
  host.MapDrive('C');
  host.MakeDir("C:\\FILES\\");
  host.WriteAreas(
      {{"Uploads", "C:\\FILES\\"}, {"Disc", "C:\\CD\\", true}, {"Spare", "C:\\X\\", false, true}});
  host.WriteNode("", "D:\\LISTS\\");
  host.WriteConfs({0, 3});
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(2, 2, 79), CentreExpect("Sort Type: ALPHA"));
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("Area 1 of 3 - C:\\FILES\\"));
    EXPECT_EQ(AttrAt(40, 23), 0x74);
    EXPECT_EQ(ScreenText(25, 1, 20), " Wed. July 3rd, 1996");
    EXPECT_EQ(ScreenText(25, 69, 80), " 1:05 09 pm ");
    EXPECT_EQ(AttrAt(2, 25), 0x1F);
    EXPECT_EQ(ScreenText(25).find("<CD-Rom Area>"), std::string::npos);
  });
  keys.AddExtended(scan::kDown);
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(2, 2, 79), CentreExpect("Sort Type: "));
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("Area 2 of 3 - D:\\LISTS\\"));
    std::string row = ScreenText(25);
    size_t cd = row.find("   <CD-Rom Area>");
    ASSERT_NE(cd, std::string::npos);
    // find gives the zero-based offset of the first of three blanks: 3 more reach the bracket and
    // 1 turns the offset into a column.
    EXPECT_EQ(AttrAt(static_cast<int>(cd) + 4, 25), 0x0A);
    EXPECT_EQ(row.substr(68, 11), " 1:05 09 pm");
  });
  keys.AddExtended(scan::kDown);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(8, 2, 30), "File Area # 3:  Spare <FREE> "); });
  EXPECT_EQ(Run(), kScriptEnded);
}

TEST_F(AreaSelectorTest, TheClockColonBlinksWhileWaiting) {
  MakeAreas(1);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(25, 71, 71), ":"); });
  // The clock starts at 09.20 seconds, so this step crosses the half second and the next one
  // enters a new second.
  keys.AddClockStep(400);  // to 13:05:09.60
  keys.AddCheck([] { EXPECT_EQ(ScreenText(25, 71, 71), " "); });
  keys.AddClockStep(500);  // to 13:05:10.10
  keys.AddCheck([] { EXPECT_EQ(ScreenText(25, 69, 79), " 1:05 10 pm"); });
  EXPECT_EQ(Run(), kScriptEnded);
}

TEST_F(AreaSelectorTest, SortPreferenceDialogWritesConfsOnlyOnAChoice) {
  MakeAreas(10);
  // Four steps down select area 5, whose sort type is the byte at offset 4 of CONFS.DAT.
  for (int i = 0; i < 4; ++i) keys.AddExtended(scan::kDown);
  ScreenCells before{};
  keys.AddCheck([&before] { before = TextBuffer(); });
  keys.AddExtended(scan::kAltS);
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(9, 16, 63), CentreExpect("Choose Sorting Preference for Area #5", 48));
    EXPECT_EQ(ScreenText(12, 31, 50), "Alpha    Size   Date");
    EXPECT_EQ(AttrAt(31, 12), 0x1E);
    EXPECT_EQ(AttrAt(32, 12), 0x1F);
    EXPECT_EQ(AttrAt(1, 1), 0x08) << "the screen behind is dimmed";
  });
  keys.AddExtended(scan::kF7);  // ignored
  keys.AddExtended(scan::kUp);  // ignored
  keys.AddChar(27);
  keys.AddCheck([this, &before] {
    EXPECT_FALSE(host.Exists("CONFS.DAT"));
    EXPECT_EQ(ScreenDifferences(before, TextBuffer()), "");
  });
  keys.AddExtended(scan::kAltS);
  keys.AddChar('s');
  keys.AddCheck([] { EXPECT_EQ(ScreenText(2, 2, 79), CentreExpect("Sort Type: SIZE ")); });
  EXPECT_EQ(Run(), kScriptEnded);
  // The explicit length is needed because the literal is full of zero bytes and would otherwise
  // end at the first.
  EXPECT_EQ(host.ReadFile("CONFS.DAT"), std::string("\0\0\0\0\2\0\0\0\0\0", 10));
}

TEST_F(AreaSelectorTest, HelpBoxListsTheKeysAndTheSystemVersion) {
  MakeAreas(2);
  ScreenCells before{};
  keys.AddCheck([&before] { before = TextBuffer(); });
  keys.AddExtended(scan::kAltH);
  keys.AddCheck([] {
    int major = 0, minor = 0;
    OsVersion(&major, &minor);
    EXPECT_EQ(ScreenText(8, 12, 69), CentreExpect("\xB5 HELP \xC6", 58, '\xCD'));
    EXPECT_EQ(ScreenText(11, 15, 61), "ALT-X " + std::string(29, '.') + " End Program");
    EXPECT_EQ(ScreenText(13, 15, 64), "F2 " + std::string(32, '.') + " Sort All Areas");
    EXPECT_EQ(
        ScreenText(15, 12, 69),
        CentreExpect("DOS Version " + std::to_string(major) + "." + std::to_string(minor), 58));
    EXPECT_EQ(ScreenText(16, 12, 69), CentreExpect("\x18,\x19,PGUP,PGDN to Change Areas", 58));
    EXPECT_EQ(ScreenText(17, 12, 69), CentreExpect("\xB5 Hit A Key \xC6", 58, '\xCD'));
    EXPECT_EQ(AttrAt(11, 8), 0x74);
    EXPECT_EQ(AttrAt(15, 11), 0x70);
    EXPECT_EQ(AttrAt(72, 10), 0x08);
  });
  keys.AddExtended(scan::kAltX);  // closes the box and does nothing else
  // An unchanged screen shows that ALT-X, which the box lists as End Program, was used up by
  // closing it.
  keys.AddCheck([&before] { EXPECT_EQ(ScreenDifferences(before, TextBuffer()), ""); });
  EXPECT_EQ(Run(), kScriptEnded);
}

}  // namespace
