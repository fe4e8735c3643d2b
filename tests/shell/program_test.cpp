#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/seam/file_faults.h"
#include "support/program_harness.h"

namespace {

class ProgramTest : public ProgramHarness {};

TEST_F(ProgramTest, WithoutTheAreaFileOnlyTheNotFoundScreenShows) {
  // No sfnode.dat either: reading it first would stop with 2.
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ScreenText(3, 30, 51), "SFFAREA.DAT NOT FOUND!");
  EXPECT_EQ(ScreenText(5, 9, 71),
            "Please run this program from the same directory as SFFAREA.DAT.");
  EXPECT_EQ(ScreenText(7, 16, 64), "This is the directory where SPITFIRE.EXE resides.");
  EXPECT_EQ(ScreenText(9, 30, 50), "Remedy and try again.");
  EXPECT_EQ(ScreenText(11), std::string(80, ' '));
  EXPECT_EQ(keys.last_cursor().row, 12);
  EXPECT_EQ(keys.last_cursor().column, 1);
}

TEST_F(ProgramTest, AMissingOrShortNodeRecordStopsBeforeTheMainScreen) {
  struct Case {
    int node_length;  // 0: no sfnode.dat
    int code;
  } cases[] = {{0, 2}, {255, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node_length);
    SetUp();
    MakeAreas(1);
    if (c.node_length == 0)
      host.Remove("sfnode.dat");
    else
      host.WriteNode("", "", c.node_length);
    EXPECT_EQ(Run(), c.code);
    EXPECT_NE(report.find("Runtime error " + std::to_string(c.code)), std::string::npos) << report;
    EXPECT_EQ(keys.presents(), 0) << "nothing may be drawn before the stop";
  }
}

// Before its first frame the program opens each of the board's files once:
// the area file (kept open from the test that it is there to the area
// list that reads it), the node record and the sort preferences.
TEST_F(ProgramTest, TheBoardsFilesAreOpenedOnceBeforeTheFirstFrame) {
  MakeAreas(2);
  std::vector<FileOp> ops;
  long opens_at_first_frame = -1;
  keys.AddCheck([&] {
    opens_at_first_frame = std::count(ops.begin(), ops.end(), FileOp::kOpen);
    EXPECT_EQ(keys.presents(), 1);
  });
  file_faults::FailNth(0, Errno());
  file_faults::Trace(&ops);
  EXPECT_EQ(Run(), kScriptEnded);
  file_faults::Trace(nullptr);
  file_faults::Reset();
  EXPECT_EQ(opens_at_first_frame, 3);
}

TEST_F(ProgramTest, MainScreenLayout) {
  MakeAreas(2);
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(ScreenText(1), "\xD5" + std::string(30, '\xCD') + "\xB5 ORVANTO v1.01 \xC6" +
                               std::string(31, '\xCD') + "\xB8");
  // The brackets of the main screen with the status display's lamps in them.
  EXPECT_EQ(ScreenText(3, 6, 73),
            "[ CAPS ]\xCD\xCD\xCD\xCD\xCD\xCD\xCD[ NUM ]\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
            "[ SHIFT ]\xCD\xCD\xCD\xCD\xCD\xCD[ ALT ]\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD[ CTRL ]");
  EXPECT_EQ(ScreenText(22, 2, 79), std::string(28, '\xCD') + "\xB5  \x18 and \x19 To Select \xC6" +
                                       std::string(28, '\xCD'));
  EXPECT_EQ(ScreenText(24, 2, 79),
            std::string(30, '\xCD') + "\xB5 ALT-H for Help \xC6" + std::string(30, '\xCD'));
  EXPECT_EQ(AttrAt(1, 1), 0x70);
  EXPECT_EQ(AttrAt(40, 5), 0x00);
  EXPECT_EQ(AttrAt(1, 20), 0x00);
  EXPECT_EQ(AttrAt(80, 21), 0x10);
  // The selector's title on the blue band, and the lamps in their brackets.
  EXPECT_EQ(ScreenText(4),
            std::string(25, ' ') + "- Select An Area To Work On -" + std::string(26, ' '));
  EXPECT_EQ(AttrAt(30, 4), 0x1F);
  EXPECT_EQ(ScreenText(3, 8, 11), "CAPS");
  EXPECT_EQ(AttrAt(8, 3), 0x78);
  EXPECT_FALSE(keys.last_cursor().visible);
}

TEST_F(ProgramTest, AltXEndsWithTheClosingBannerAndWritesNothing) {
  MakeAreas(1);
  keys.AddExtended(scan::kAltX);
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(host.Exists("CONFS.DAT"));
  EXPECT_FALSE(host.Exists("C:\\A1\\SFFILES.BBS"));
  EXPECT_EQ(keys.last_cursor().row, 22);
  EXPECT_EQ(keys.last_cursor().column, 1);
  EXPECT_TRUE(keys.last_cursor().visible);
  for (int row = 21; row <= 25; ++row) EXPECT_EQ(ScreenText(row), std::string(80, ' ')) << row;
}

TEST_F(ProgramTest, BatchSwitchSortsEveryAreaAndEnds) {
  MakeAreas(2);
  host.WriteConfs({2, 0});
  host.WriteListing(
      "C:\\A1\\SFFILES.BBS", {"Banner"},
      {EntryLine("BIG.ZIP", 5000, "01-01-96", "b"), EntryLine("SMALL.ZIP", 100, "01-01-96", "s")});
  host.WriteListing(
      "C:\\A2\\SFFILES.BBS", {},
      {EntryLine("ZED.ZIP", 100, "01-01-96", "z"), EntryLine("ALPHA.ZIP", 100, "01-01-96", "a")});
  EXPECT_EQ(Run("/s"), 0);
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"),
            "Banner\r\n" + EntryLine("SMALL.ZIP", 100, "01-01-96", "s") + "\r\n" +
                EntryLine("BIG.ZIP", 5000, "01-01-96", "b") + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\A2\\SFFILES.BBS").substr(0, 9), "ALPHA.ZIP");
  EXPECT_EQ(keys.last_cursor().row, 22);
}

TEST_F(ProgramTest, OtherFirstArgumentsAreIgnored) {
  MakeAreas(1);
  host.WriteListing("C:\\A1\\SFFILES.BBS", {}, {EntryLine("B.ZIP", 1, "01-01-96", "")});
  EXPECT_EQ(Run("/SORT"), kScriptEnded);
  EXPECT_EQ(ScreenText(6, 2, 24), "File Area # 1:  Area 1 ");
  EXPECT_FALSE(host.Exists("C:\\A1\\SFFILES.BAK"));
}

TEST_F(ProgramTest, AMissingAreaDirectoryShowsTheBoxAndReturnsToTheList) {
  MakeAreas(3);
  host.Remove("C:\\A2");
  keys.AddExtended(scan::kDown);
  keys.AddChar(13);
  keys.AddCheck([] {
    EXPECT_NE(ScreenText(9, 20, 58).find("ERROR"), std::string::npos);
    EXPECT_EQ(ScreenText(12, 21, 57), std::string(15, ' ') + "C:\\A2\\" + std::string(16, ' '));
    EXPECT_EQ(ScreenText(13, 21, 57),
              std::string(11, ' ') + "Does Not Exist!" + std::string(11, ' '));
  });
  keys.AddChar(' ');  // any key closes the box
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_FALSE(host.Exists("C:\\A2\\SFFILES.BBS"));
  // Back in the list, opened on the area chosen, highlighted on the top row.
  EXPECT_EQ(ScreenText(6, 2, 24), "File Area # 2:  Area 2 ");
  EXPECT_EQ(AttrAt(2, 6), 0x1B);
  EXPECT_EQ(ScreenText(7, 2, 24), "File Area # 3:  Area 3 ");
  EXPECT_EQ(ScreenText(8, 2, 24), std::string(23, ' '));
}

}  // namespace
