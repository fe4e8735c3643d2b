/*
 * Plays scripted key presses through whole program runs to test deleting and uncataloguing, for
 * one entry and for the tagged ones. Each test writes a listing, opens the area and queues keys
 * and screen checks, and Run then plays them in that order. Queued checks see the screen at their
 * point in the script, while the checks after Run see the files as the run left them. A test that
 * compares the listing on disk therefore queues SaveAndLeave before Run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/file_commands_harness.h"

namespace {

// Works on one ordinary area whose files are named F1.ZIP, F2.ZIP and so on, which lets a test
// tell from a name where the entry first stood.
class DeleteEntriesTest : public FileCommandsHarness {
 protected:
  void SetUp() override {
    // The base set-up comes first, since MakeAreas builds on the host it prepares.
    FileCommandsHarness::SetUp();
    MakeAreas(1);
  }
  static std::vector<std::string> Names(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back("F" + std::to_string(i) + ".ZIP");
    return names;
  }
  // Gives the full entry lines expected for these names, so the saved listing is compared line by
  // line and not just by name.
  std::vector<std::string> Lines(const std::vector<std::string>& names) {
    std::vector<std::string> lines;
    for (const std::string& n : names) lines.push_back(LineFor(n));
    return lines;
  }
};

TEST_F(DeleteEntriesTest, DeleteErasesThePresentFileAndRemovesItsEntry) {
  WriteEntries(1, Names(3));
  OpenArea(1);
  // One step down puts the bar on F2, the entry the command acts on. After the deletion the bar is
  // back on entry 1.
  keys.AddExtended(scan::kDown);
  keys.AddChar('d');
  ExpectQuestion("Are you sure you want to delete", "F2.ZIP ?", 'y');
  ExpectPage({"F1.ZIP", "F3.ZIP"});
  ExpectCounter("File # 1 of 2    Tagged : 0");
  SaveAndLeave();
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 0);
  EXPECT_FALSE(host.Exists(AreaDir(1) + "F2.ZIP"));
  EXPECT_TRUE(host.Exists(AreaDir(1) + "F1.ZIP"));
  EXPECT_EQ(EntriesOf(ListingOf(1)), Lines({"F1.ZIP", "F3.ZIP"}));
}

TEST_F(DeleteEntriesTest, MissingAndReadOnlyFilesAreReportedAndOnlyTheirEntriesGo) {
  // The third argument names entries that get no file on disk: F1.ZIP is listed but missing.
  WriteEntries(1, Names(2), {"F1.ZIP"});
  // On Unix a file's own mode does not stop its removal, only the directory's does, so the program
  // itself has to hold back from a read-only file.
  chmod(host.HostPath(AreaDir(1) + "F2.ZIP").c_str(), 0444);
  OpenArea(1);
  keys.AddChar('d');
  ExpectQuestion("Are you sure you want to delete", "F1.ZIP ?", 'y');
  ExpectNotice("F1.ZIP Does Not Exist", "Removing From SFFILES", "File # 1 of 2    Tagged : 0");
  ExpectPage({"F2.ZIP"});
  // F1's entry is gone and F2 has moved up under the bar, so no arrow key is needed.
  keys.AddChar('d');
  ExpectQuestion("Are you sure you want to delete", "F2.ZIP ?", 'y');
  ExpectNotice("F2.ZIP Does Not Exist", "Removing From SFFILES");
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile(AreaDir(1) + "F2.ZIP"), Content("F2.ZIP")) << "a read-only file stays";
}

TEST_F(DeleteEntriesTest, AnsweringNoLeavesTheBarButStillAsksToSave) {
  WriteEntries(1, Names(3));
  OpenArea(1);
  keys.AddExtended(scan::kDown);
  keys.AddChar('d');
  // Both N and ESC refuse: the entry stays and the bar stays on 2. The area still counts as
  // changed, so leaving it brings up the save question.
  ExpectQuestion("Are you sure you want to delete", "F2.ZIP ?", 'n');
  ExpectPage({"F1.ZIP", "F2.ZIP", "F3.ZIP"}, 2);
  keys.AddChar('d');
  ExpectQuestion("Are you sure you want to delete", "F2.ZIP ?", 27);
  ExpectPage({"F1.ZIP", "F2.ZIP", "F3.ZIP"}, 2);
  keys.AddChar(27);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(12, 16, 64), CentreExpect("Has Been Changed. Save? ", 49)); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_TRUE(host.Exists(AreaDir(1) + "F2.ZIP"));
}

TEST_F(DeleteEntriesTest, DeletingATaggedEntryLowersTheCount) {
  WriteEntries(1, Names(3));
  OpenArea(1);
  keys.AddChar(' ');
  keys.AddChar(' ');  // F1 and F2 tagged, bar on F3
  keys.AddExtended(scan::kUp);
  ExpectCounter("File # 2 of 3    Tagged : 2");
  keys.AddChar('d');
  ExpectQuestion("Are you sure you want to delete", "F2.ZIP ?", 'y');
  // Three entries with two tagged become two with one tagged, because the removed entry takes its
  // own tag out of the count.
  ExpectCounter("File # 1 of 2    Tagged : 1");
  keys.AddCheck([] { EXPECT_EQ(AttrAt(2, 6), 0x1E) << "F1 is still tagged"; });
  EXPECT_EQ(Run(), kScriptEnded);
}

TEST_F(DeleteEntriesTest, TheOnlyEntryLeavesEmptyAndTheCommandsThenDoNothing) {
  WriteEntries(1, Names(1));
  OpenArea(1);
  keys.AddChar(' ');  // tagged
  keys.AddChar('d');
  ExpectQuestion("Are you sure you want to delete", "F1.ZIP ?", 'y');
  keys.AddCheck([] {
    EXPECT_EQ(NameOnRow(1), "[Empty]");
    EXPECT_EQ(AttrAt(2, 6), 0x1B) << "untagged, under the bar";
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 0 of 0    Tagged : 0"));
  });
  // If one of these keys raised a question on the placeholder, the keys after it would be taken as
  // answers and the later checks would fail. Only ALT-D responds, with its notice.
  keys.AddChar('d');
  keys.AddChar('u');
  keys.AddChar(21);  // CTRL-U
  keys.AddExtended(scan::kF10);
  keys.AddExtended(scan::kAltD);
  ExpectNotice("No Files Have Been Tagged!", "");
  ExpectPage({"[Empty]"});
  SaveAndLeave();
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 0);
  // The [Empty] placeholder is for the screen only: the saved listing holds just the banner.
  EXPECT_EQ(host.ReadFile(ListingOf(1)), "Banner\r\n");
  EXPECT_FALSE(host.Exists("TAGGED.LST"));
}

TEST_F(DeleteEntriesTest, DeleteTaggedWalksAdjacentEntriesAndNumbersNoticesAsItGoes) {
  WriteEntries(1, Names(5), {"F3.ZIP"});
  OpenArea(1);
  // The bar starts on F1. Down reaches F2, two spaces tag F2 and F3 and leave the bar on F4, and
  // Down then reaches F5.
  keys.AddExtended(scan::kDown);
  keys.AddChar(' ');
  keys.AddChar(' ');  // F2, F3
  keys.AddExtended(scan::kDown);
  keys.AddChar(' ');  // F5
  keys.AddExtended(scan::kAltD);
  ExpectQuestion("Are you sure you want to delete", "all Tagged Files ?", 'y');
  // F2 is gone and F3 has moved into place 2: the listing then holds four
  // entries, two of them tagged.
  ExpectNotice("F3.ZIP Does Not Exist", "Removing From SFFILES", "File # 2 of 4    Tagged : 2");
  // The missing F3 loses its entry as well, so five entries less three tagged leaves two.
  ExpectPage({"F1.ZIP", "F4.ZIP"});
  ExpectCounter("File # 1 of 2    Tagged : 0");
  SaveAndLeave();
  EXPECT_EQ(Run(), kScriptEnded);
  for (const char* gone : {"F2.ZIP", "F5.ZIP"}) EXPECT_FALSE(host.Exists(AreaDir(1) + gone));
  for (const char* kept : {"F1.ZIP", "F4.ZIP"}) EXPECT_TRUE(host.Exists(AreaDir(1) + kept));
  EXPECT_EQ(EntriesOf(ListingOf(1)), Lines({"F1.ZIP", "F4.ZIP"}));
}

TEST_F(DeleteEntriesTest, DeleteTaggedInALongListingRemovesExactlyTheTaggedOnes) {
  std::vector<std::string> names = Names(300);
  WriteEntries(1, names);
  OpenArea(1);
  // Nine steps take the bar from entry 1 to 10. The space tags F10 and moves to 11, and 279 more
  // steps reach 290.
  for (int i = 1; i < 10; ++i) keys.AddExtended(scan::kDown);
  keys.AddChar(' ');  // F10, bar on F11
  for (int i = 11; i < 290; ++i) keys.AddExtended(scan::kDown);
  keys.AddChar(' ');  // F290
  keys.AddExtended(scan::kAltD);
  ExpectQuestion("Are you sure you want to delete", "all Tagged Files ?", 'y');
  ExpectCounter("File # 1 of 298    Tagged : 0");
  SaveAndLeave();
  EXPECT_EQ(Run(), kScriptEnded);
  std::vector<std::string> kept;
  for (const std::string& n : names)
    if (n != "F10.ZIP" && n != "F290.ZIP") kept.push_back(n);
  EXPECT_EQ(EntriesOf(ListingOf(1)), Lines(kept));
  EXPECT_FALSE(host.Exists(AreaDir(1) + "F10.ZIP"));
  EXPECT_FALSE(host.Exists(AreaDir(1) + "F290.ZIP"));
  // F11 slides into F10's place during the walk, so it is the file that would go if a removal used
  // a stale position.
  EXPECT_TRUE(host.Exists(AreaDir(1) + "F11.ZIP"));
}

TEST_F(DeleteEntriesTest, DeleteTaggedAnsweredNoShowsTheFirstPage) {
  WriteEntries(1, Names(3));
  OpenArea(1);
  keys.AddExtended(scan::kEnd);
  keys.AddChar(' ');
  keys.AddExtended(scan::kAltD);
  // Refusing the group sends the bar from entry 3 back to the first, unlike refusing a single
  // deletion, which leaves it where it was.
  ExpectQuestion("Are you sure you want to delete", "all Tagged Files ?", 'n');
  ExpectPage({"F1.ZIP", "F2.ZIP", "F3.ZIP"}, 1);
  keys.AddChar(27);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(12, 16, 64), CentreExpect("Has Been Changed. Save? ", 49)); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_TRUE(host.Exists(AreaDir(1) + "F3.ZIP"));
}

TEST_F(DeleteEntriesTest, NothingTaggedIsANoticeAndTheFirstPage) {
  WriteEntries(1, Names(3));
  OpenArea(1);
  keys.AddExtended(scan::kDown);
  keys.AddExtended(scan::kAltD);
  // The counter still reads entry 2 while the notice is up. The bar returns to entry 1 only once
  // the notice is answered.
  ExpectNotice("No Files Have Been Tagged!", "", "File # 2 of 3    Tagged : 0");
  ExpectPage({"F1.ZIP", "F2.ZIP", "F3.ZIP"}, 1);
  keys.AddChar(27);  // nothing changed: no question
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
}

TEST_F(DeleteEntriesTest, UncatalogueTakesEntriesOutAndLeavesTheFiles) {
  std::vector<std::string> names = Names(20);
  WriteEntries(1, names);
  OpenArea(1);
  keys.AddExtended(scan::kEnd);
  keys.AddChar('u');
  ExpectTop({"F1.ZIP", "F2.ZIP", "F3.ZIP"});
  ExpectCounter("File # 1 of 19    Tagged : 0");
  keys.AddChar(21);  // CTRL-U with nothing tagged: nothing goes
  ExpectCounter("File # 1 of 19    Tagged : 0");
  keys.AddChar(' ');
  keys.AddChar(' ');
  keys.AddChar(21);
  ExpectTop({"F3.ZIP", "F4.ZIP"});
  ExpectCounter("File # 1 of 17    Tagged : 0");
  SaveAndLeave();
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 0);
  for (const std::string& n : names) EXPECT_TRUE(host.Exists(AreaDir(1) + n)) << n;
  // U took the last entry, F20, and CTRL-U took F1 and F2, so F3 to F19 remain: 17 entries, as the
  // counter showed.
  std::vector<std::string> kept(names.begin() + 2, names.end() - 1);
  EXPECT_EQ(EntriesOf(ListingOf(1)), Lines(kept));
}

TEST_F(DeleteEntriesTest, UncatalogueTaggedWithNothingTaggedStillAsksToSave) {
  WriteEntries(1, Names(1));
  OpenArea(1);
  // CTRL-U with no tags removes nothing, yet it marks the area as changed.
  keys.AddChar(21);
  ExpectPage({"F1.ZIP"});
  keys.AddChar(27);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(12, 16, 64), CentreExpect("Has Been Changed. Save? ", 49)); });
  // N leaves without saving and Enter opens the area again. ALT-T then tags its one entry, so the
  // same CTRL-U now empties the listing.
  keys.AddChar('n');
  keys.AddChar(13);
  keys.AddExtended(scan::kAltT);
  keys.AddChar(21);
  ExpectPage({"[Empty]"});
  EXPECT_EQ(Run(), kScriptEnded);
}

// Stands apart from the fixture above because its area has to be a CD-ROM one, which each test
// sets up itself.
class CdRomDeleteTest : public FileCommandsHarness {};

TEST_F(CdRomDeleteTest, NothingOnTheDiscIsErasedOnlyUncatalogued) {
  host.MapDrive('C');
  host.MakeDir("C:\\CD\\");
  host.WriteAreas({{"Disc", "C:\\DISC\\", true}});
  // The files and the listing SFFILES.1 lie in the directory given here for the node, not in the
  // area's own path, which is never created.
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  std::vector<std::string> lines;
  for (const char* n : {"A.ZIP", "B.ZIP", "C.ZIP"}) {
    lines.push_back(LineFor(n));
    host.WriteFile(std::string("C:\\CD\\") + n, Content(n));
  }
  host.WriteListing("C:\\CD\\SFFILES.1", {"Banner"}, lines);
  keys.AddChar(13);
  keys.AddChar('d');
  ExpectQuestion("Are you sure you want to delete", "A.ZIP ?", 'y');
  ExpectNotice("CDROM Files Can Not Be Deleted", "Uncatalogging From SFFILES");
  ExpectPage({"B.ZIP", "C.ZIP"});
  keys.AddExtended(scan::kAltT);
  keys.AddExtended(scan::kAltD);
  ExpectQuestion("Are you sure you want to delete", "all Tagged Files ?", 'y');
  ExpectNotice("CDROM Files Can Not Be Deleted", "Uncatalogging From SFFILES");
  // Only one notice for the whole group.
  ExpectPage({"[Empty]"});
  ExpectCounter("File # 0 of 0    Tagged : 0");
  SaveAndLeave();
  EXPECT_EQ(Run(), kScriptEnded);
  // Contents are compared, not just presence, so a file that was emptied or rewritten would fail
  // too.
  for (const char* n : {"A.ZIP", "B.ZIP", "C.ZIP"})
    EXPECT_EQ(host.ReadFile(std::string("C:\\CD\\") + n), Content(n));
  EXPECT_EQ(host.ReadFile("C:\\CD\\SFFILES.1"), "Banner\r\n");
}

}  // namespace
