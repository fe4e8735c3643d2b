// A host whose files the program may only read: the areas list, their sort
// preferences hold (also for "/S") and a read-only listing is browsed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/program_harness.h"

namespace {

class ReadOnlyHostTest : public ProgramHarness {
 protected:
  void MakeReadOnly(const std::string& path) {
    ASSERT_EQ(chmod(host.HostPath(path).c_str(), 0444), 0) << path;
  }
  mode_t ModeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(host.HostPath(path).c_str(), &st), 0) << path;
    // The mask drops the file type bits, so the result compares directly with a chmod value.
    return st.st_mode & 07777;
  }
};

// By name and by date the order is BIG, MID, SMALL, by size it is the reverse. The listings below
// are written BIG, SMALL, MID, which is none of these, so an unsorted file shows.
const std::string kBig = EntryLine("BIG.ZIP", 5000, "01-01-95", "b");
const std::string kSmall = EntryLine("SMALL.ZIP", 100, "01-01-97", "s");
const std::string kMid = EntryLine("MID.ZIP", 300, "01-01-96", "m");

TEST_F(ReadOnlyHostTest, AReadOnlyConfsKeepsDateAndSizeOnTheListAndUnderTheBatchSwitch) {
  MakeAreas(3);
  // Kind 1 is DATE and kind 2 is SIZE; area 3 has no byte here and falls back to ALPHA.
  host.WriteConfs({1, 2});  // the third area is not covered
  for (int area = 1; area <= 3; ++area)
    host.WriteListing("C:\\A" + std::to_string(area) + "\\SFFILES.BBS", {"Banner"},
                      {kBig, kSmall, kMid});
  MakeReadOnly("CONFS.DAT");
  MakeReadOnly("SFFAREA.DAT");
  MakeReadOnly("sfnode.dat");
  // Checks run at their place in the key script, so each one sees the title after the keys queued
  // before it.
  keys.AddCheck([] { EXPECT_EQ(ScreenText(2, 2, 79), CentreExpect("Sort Type: DATE ")); });
  keys.AddExtended(scan::kDown);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(2, 2, 79), CentreExpect("Sort Type: SIZE ")); });
  keys.AddExtended(scan::kDown);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(2, 2, 79), CentreExpect("Sort Type: ALPHA")); });
  EXPECT_EQ(Run(), kScriptEnded);
  // Still two bytes: the run neither changed a preference nor added one for the third area.
  EXPECT_EQ(host.ReadFile("CONFS.DAT"), std::string("\1\2", 2));

  // The second run needs a fresh harness, while the listings and the read-only files written above
  // stay in use.
  SetUp();
  EXPECT_EQ(Run("/S"), 0);
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"),
            "Banner\r\n" + kBig + "\r\n" + kMid + "\r\n" + kSmall + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\A2\\SFFILES.BBS"),
            "Banner\r\n" + kSmall + "\r\n" + kMid + "\r\n" + kBig + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\A3\\SFFILES.BBS"),
            "Banner\r\n" + kBig + "\r\n" + kMid + "\r\n" + kSmall + "\r\n");
  EXPECT_EQ(host.ReadFile("CONFS.DAT"), std::string("\1\2", 2));
}

TEST_F(ReadOnlyHostTest, AReadOnlyListingIsBrowsedAndASaveKeepsItReadOnly) {
  MakeAreas(1);
  host.WriteListing("C:\\A1\\SFFILES.BBS", {"Banner"}, {kBig, kSmall});
  MakeReadOnly("C:\\A1\\SFFILES.BBS");
  keys.AddChar(13);
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(4), CentreExpect("- Select A File To Work On -", 80));
    EXPECT_EQ(ScreenText(6, 2, 1 + static_cast<int>(kBig.size())), kBig);
    EXPECT_EQ(ScreenText(7, 2, 1 + static_cast<int>(kSmall.size())), kSmall);
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 1 of 2    Tagged : 0"));
  });
  // After F4 the saved order is SMALL before BIG, which only the sizes 100 and 5000 give; name and
  // date would both leave BIG first. Esc then leaves the listing, and 'y' answers the question
  // that follows.
  keys.AddExtended(scan::kF4);
  keys.AddChar(27);
  keys.AddChar('y');
  keys.AddCheck(
      [] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"), "Banner\r\n" + kSmall + "\r\n" + kBig + "\r\n");
  // A save that puts a new file in place of the old one would end with default permissions unless
  // it carries the mode over.
  EXPECT_EQ(ModeOf("C:\\A1\\SFFILES.BBS"), 0444u);
}

}  // namespace
