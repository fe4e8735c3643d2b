#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/resize_area.h"
#include "listing/entry_line.h"
#include "listing/listing.h"
#include "platform/terminal/console.h"
#include "records/current_area.h"
#include "support/file_commands_harness.h"

namespace {

class ResizeAreaTest : public FileCommandsHarness {
 protected:
  void SetUp() override {
    FileCommandsHarness::SetUp();
    MakeAreas(1);
  }
};

TEST_F(ResizeAreaTest, SizesFollowTheDiskAndOnlyTheSizeFieldChanges) {
  struct Case {
    const char* listed;      // name field as listed
    const char* on_disk;     // host name of the file ("" for none)
    uint64_t size;
    bool read_only;
    const char* field;       // columns 13-21 afterwards
  } cases[] = {
      {"GROWN.ZIP", "GROWN.ZIP", 1500, false, "    1,500"},
      {"GONE.ZIP", "", 0, false, "  OFFLINE"},
      {"LOCKED.ZIP", "LOCKED.ZIP", 900, true, "  OFFLINE"},
      {"BIG.ZIP", "BIG.ZIP", 10'000'000, false, " 10000000"},
      {"HUGE.ISO", "HUGE.ISO", 5ull << 30, false, " 5242880K"},  // past 32 bits
      {"LOWER.ZIP", "lower.zip", 77, false, "     0,77"},
      {"mixed.zip", "MIXED.ZIP", 1, false, "      0,1"},
      {"EMPTY.TXT", "EMPTY.TXT", 0, false, "      0,0"},
      // A hyphen in the name: the field's comma keeps the line an entry.
      {"MY-FILE.ZIP", "MY-FILE.ZIP", 42, false, "    0,042"},
      {"MY-GONE.ZIP", "", 0, false, " OFFL,INE"},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) {
    lines.push_back(EntryLine(c.listed, 900, "03-04-95", std::string("Desc of ") + c.listed));
    if (*c.on_disk == 0) continue;
    std::string path = AreaDir(1) + c.on_disk;
    host.MakeSizedFile(path, c.size);
    if (c.read_only) chmod(host.HostPath(path).c_str(), 0444);
  }
  host.WriteListing(ListingOf(1), {"Banner"}, lines);
  OpenArea(1);
  keys.AddChar(' ');  // a tag, which a re-size keeps
  keys.AddExtended(scan::kF1);
  ExpectTop({"GROWN.ZIP", "GONE.ZIP"});
  keys.AddCheck([] { EXPECT_EQ(AttrAt(2, 6), 0x1E) << "still tagged, bar on entry 1"; });
  SaveAndLeave();
  EXPECT_EQ(Run(), kScriptEnded);
  std::vector<std::string> saved = EntriesOf(ListingOf(1));
  ASSERT_EQ(saved.size(), std::size(cases));
  for (std::size_t i = 0; i < saved.size(); ++i) {
    SCOPED_TRACE(cases[i].listed);
    EXPECT_EQ(saved[i].substr(12, 9), cases[i].field);
    EXPECT_EQ(saved[i].substr(0, 12), lines[i].substr(0, 12));
    EXPECT_EQ(saved[i].substr(21), lines[i].substr(21));
    EXPECT_TRUE(IsEntryLine(Text(saved[i])));
  }
}

TEST_F(ResizeAreaTest, AFileBackAgainGetsItsSizeBack) {
  WriteEntries(1, {"A.ZIP", "B.ZIP"}, {"B.ZIP"});
  OpenArea(1);
  keys.AddExtended(scan::kF1);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(7, 14, 22), "  OFFLINE"); });
  keys.AddCheck([this] { host.WriteFile(AreaDir(1) + "B.ZIP", "x"); });
  keys.AddExtended(scan::kF1);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(7, 14, 22), "      0,1"); });
  keys.AddChar(27);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(12, 16, 64), CentreExpect("Has Been Changed. Save? ", 49)); });
  EXPECT_EQ(Run(), kScriptEnded);
}

TEST_F(ResizeAreaTest, ALinkPlantedByAnotherUserIsOffline) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant links as other users";
  // Both lead out of the area, to a file of the directory's owner; only
  // the directory owner's is followed.
  host.MakeSizedFile("C:\\ELSEWHERE\\SECRET", 1500);
  const std::string target = host.HostPath("C:\\ELSEWHERE\\SECRET");
  ASSERT_EQ(chown(target.c_str(), 23456, 23456), 0);
  const std::string dir = host.HostPath(AreaDir(1));
  host.WriteListing(ListingOf(1), {"Banner"},
                    {EntryLine("PLANTED.ZIP", 900, "03-04-95", "A stranger's link"),
                     EntryLine("HOSTS.ZIP", 900, "03-04-95", "The owner's link")});
  for (auto [name, owner] : {std::pair{"PLANTED.ZIP", 12345}, std::pair{"HOSTS.ZIP", 23456}}) {
    const std::string link = dir + "/" + name;
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
  }
  ASSERT_EQ(chown(dir.c_str(), 23456, 23456), 0);
  OpenArea(1);
  keys.AddExtended(scan::kF1);
  SaveAndLeave();
  EXPECT_EQ(Run(), kScriptEnded);
  std::vector<std::string> saved = EntriesOf(ListingOf(1));
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].substr(12, 9), "  OFFLINE");
  EXPECT_EQ(saved[1].substr(12, 9), "    1,500");
}

TEST_F(ResizeAreaTest, AShortEntryEndsWithItsSizeField) {
  std::string short_line = "SHORT.ZIP" + std::string(8, ' ') + ",";  // comma in column 18
  host.WriteListing(ListingOf(1), {"Banner"}, {short_line});
  host.WriteFile(AreaDir(1) + "SHORT.ZIP", std::string(2048, 'x'));
  OpenArea(1);
  keys.AddExtended(scan::kF1);
  SaveAndLeave();
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(EntriesOf(ListingOf(1)), std::vector<std::string>{"SHORT.ZIP       2,048"});
}

TEST_F(ResizeAreaTest, RefusedOnAnEmptyListing) {
  host.WriteListing(ListingOf(1), {"Banner"}, {});
  OpenArea(1);
  keys.AddExtended(scan::kF1);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(6, 2, 17), "[No Files Found]"); });
  keys.AddChar(27);  // nothing changed: no question
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 1);
}

TEST_F(ResizeAreaTest, ACdRomAreaGetsTheNoticeFirst) {
  host.WriteAreas({{"Disc", "C:\\DISC\\", true}});
  host.MakeDir("C:\\CD\\");
  host.WriteListing("C:\\CD\\SFFILES.1", {"Banner"}, {LineFor("A.ZIP")});
  keys.AddChar(13);
  keys.AddExtended(scan::kF1);
  ExpectNotice("You Can Not Re-Size CDROM Files", "");
  keys.AddCheck([] { EXPECT_EQ(ScreenText(6, 14, 22), LineFor("A.ZIP").substr(12, 9)); });
  keys.AddChar(27);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 0);
}

TEST_F(ResizeAreaTest, TheSizingBoxStandsInTheListWindowWhileItWorks) {
  host.Enter();
  WriteEntries(1, {"A.ZIP"});
  Listing.Clear();
  Listing.Append(LineFor("A.ZIP"));
  ListingEmpty = false;
  CurrentAreaPath = Text(AreaDir(1));
  Window(2, 6, 79, 19);
  GotoXY(5, 3);
  SetTextAttr(0x1B);
  RefreshSizes();
  EXPECT_EQ(ScreenText(12, 33, 46), "    Sizing    ");
  EXPECT_EQ(AttrAt(33, 12), 240);
  EXPECT_EQ(AttrAt(46, 12), 240);
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 3);
  EXPECT_EQ(TextAttr(), 0x1B);
  Listing.Clear();
}

}  // namespace
