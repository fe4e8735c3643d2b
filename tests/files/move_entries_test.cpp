/*
 * Scripts key presses through the area and file selectors and checks what a move with M (the entry
 * under the bar) or ALT-M (the tagged entries) does to the screen, the files and both listings. A
 * test builds its areas and entries, queues keys and screen checks in order, and Run plays the
 * queue; kScriptEnded means the queue ran out while the program was still going. Files are checked
 * after Run returns, or inside a queued check when the moment matters. On one drive a move is a
 * rename; across file systems it is a copy followed by erasing the source, with notices of its
 * own. The target's listing is written during the move, the source's only by a save.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "areas/area_selector.h"
#include "files/move_entries.h"
#include "records/current_area.h"
#include "support/file_commands_harness.h"
#include "support/lock_holder.h"

namespace {

constexpr const char* kMoveTitle = "- Select An Area To Move File To - [ESC] Aborts -";
// Shown for ALT-M instead of the title above, so a test can tell which of the two commands opened
// the selector.
constexpr const char* kMoveAllTitle =
    "- Select An Area To Move All Tagged Files To - [ESC] Aborts -";

// Sets up a source area 1 and a target area 2. Tests that need another layout call TwoAreas and
// then overwrite the area list, or build the areas themselves.
class MoveEntriesTest : public FileCommandsHarness {
 protected:
  // Areas 1 and 2 on drive C (one file system); area 2 on drive D (another
  // file system) when other_drive.
  void TwoAreas(bool other_drive, const std::string& second_dir = "") {
    host.MapDrive('C');
    // GTEST_SKIP returns from this helper alone, not from the test that called it. A caller that
    // passes true must therefore test IsSkipped() and return, or it would go on without areas.
    if (other_drive && !MapOtherFileSystem('D')) GTEST_SKIP() << "no second file system";
    // A given second_dir wins over other_drive, which then only decides whether drive D is mapped.
    std::string target = !second_dir.empty() ? second_dir : other_drive ? "D:\\A2\\" : AreaDir(2);
    host.MakeDir(AreaDir(1));
    // The area record keeps the path as the caller spelled it, while target_ gets a closing
    // backslash so that a file name can be appended. With "D:\A2" the program reads D:\A2 and the
    // test looks for D:\A2\A.ZIP.
    std::string made = target;
    if (made.back() != '\\') made += '\\';
    host.MakeDir(made);
    host.WriteAreas({{"Area 1", AreaDir(1)}, {"Area 2", target}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    target_ = made;
  }
  void ExpectChoice(const char* title) {
    // Queued, not run here: the check fires when Run reaches this place in the script. Only the
    // pointer to the title is captured, so the text must outlive Run, as the constants above do.
    keys.AddCheck([title] {
      EXPECT_EQ(ScreenText(4), CentreExpect(title, 80));
      // Columns 2 to 22 are 21 cells, exactly the length of this text, so the rest of the area's
      // name is not compared.
      EXPECT_EQ(ScreenText(6, 2, 22), "File Area # 1:  Area ");
    });
  }
  void MoveIntoDirectoryWithoutBackslash(bool other_drive) {
    // The directory is the usual one for that drive, but the area record names it without its last
    // backslash. A plain joining of path and name would give A2A.ZIP beside the directory instead
    // of A.ZIP in it.
    TwoAreas(other_drive, other_drive ? "D:\\A2" : "C:\\A2");
    if (IsSkipped()) return;
    WriteEntries(1, {"A.ZIP"});
    OpenArea(1);
    keys.AddChar('m');
    ChooseArea(2);
    ExpectPage({"[Empty]"});
    EXPECT_EQ(Run(), kScriptEnded);
    EXPECT_EQ(host.ReadFile(target_ + "A.ZIP"), Content("A.ZIP"));
    // The target had no listing, so the new one holds the moved line alone, with no banner before
    // it. It is on disk although the script never saves.
    EXPECT_EQ(host.ReadFile(target_ + "SFFILES.BBS"), LineFor("A.ZIP") + "\r\n");
    EXPECT_FALSE(host.Exists(AreaDir(1) + "A.ZIP"));
  }
  std::string target_;
};

// The bar is moved to the middle entry, so the test also shows that the right entry leaves and its
// neighbours close up in order.
TEST_F(MoveEntriesTest, OnOneDriveTheFileIsRenamedAndItsLineStartsTheTargetListing) {
  TwoAreas(false);
  WriteEntries(1, {"A.ZIP", "B.ZIP", "C.ZIP"});
  OpenArea(1);
  keys.AddExtended(scan::kDown);
  keys.AddChar('m');
  ExpectChoice(kMoveTitle);
  ChooseArea(2);
  ExpectPage({"A.ZIP", "C.ZIP"});
  keys.AddCheck([] {
    EXPECT_EQ(CurrentAreaIndex, 0);
    EXPECT_EQ(CurrentAreaPath, "C:\\A1\\");
    EXPECT_EQ(CurrentAreaName, "Area 1");
    EXPECT_FALSE(CurrentAreaCdRom);
    // Counted from zero like CurrentAreaIndex: 1 is area 2, the target just chosen, while the
    // current area stays at index 0, area 1.
    EXPECT_EQ(RememberedArea, 1);
    EXPECT_EQ(ScreenText(21, 2, 79), CentreExpect("Area 1")) << "still the current area";
    // Three entries less the moved one. The bar stood on entry 2 when M was pressed and is on
    // entry 1 after the choice.
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 1 of 2    Tagged : 0"));
  });
  // Without this save the listing of area 1 would still hold B.ZIP, and the last check of the test
  // would fail.
  SaveAndLeave();
  // The area selector opens on the area chosen last: the target.
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(6, 2, 22), "File Area # 2:  Area ");
    // Column first, then row, the other way round from ScreenText: this is the first cell of the
    // line just read, and its colour shows the bar there.
    EXPECT_EQ(AttrAt(2, 6), 0x1B);
  });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_FALSE(host.Exists(AreaDir(1) + "B.ZIP"));
  EXPECT_EQ(host.ReadFile(AreaDir(2) + "B.ZIP"), Content("B.ZIP"));
  EXPECT_EQ(host.ReadFile(ListingOf(2)), LineFor("B.ZIP") + "\r\n");
  EXPECT_EQ(EntriesOf(ListingOf(1)), (std::vector<std::string>{LineFor("A.ZIP"), LineFor("C.ZIP")}));
}

TEST_F(MoveEntriesTest, AcrossFileSystemsTheFileIsCopiedAndTheSourceErased) {
  TwoAreas(true);
  if (IsSkipped()) return;
  WriteEntries(1, {"A.ZIP", "B.ZIP"});
  // The last argument ends the listing with a Ctrl-Z, the DOS end-of-file mark. A line added
  // behind it would be lost to a reader that stops at the mark.
  host.WriteListing("D:\\A2\\SFFILES.BBS", {"Target"}, {LineFor("OLD.ZIP")}, true);
  OpenArea(1);
  keys.AddChar('m');
  ChooseArea(2);
  ExpectPage({"B.ZIP"});
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_FALSE(host.Exists(AreaDir(1) + "A.ZIP"));
  EXPECT_EQ(host.ReadFile("D:\\A2\\A.ZIP"), Content("A.ZIP"));
  // Appended after the Ctrl-Z is cut off.
  EXPECT_EQ(host.ReadFile("D:\\A2\\SFFILES.BBS"),
            "Target\r\n" + LineFor("OLD.ZIP") + "\r\n" + LineFor("A.ZIP") + "\r\n");
}

TEST_F(MoveEntriesTest, ATargetDirectoryWithoutItsBackslashGetsTheRenamedFileAndTheLine) {
  MoveIntoDirectoryWithoutBackslash(false);
}

TEST_F(MoveEntriesTest, ATargetDirectoryWithoutItsBackslashGetsTheCopiedFileAndTheLine) {
  MoveIntoDirectoryWithoutBackslash(true);
}

// Two causes lead to the same notice: a file of that name already in the target, and a source file
// that is missing. The host's rename would replace an existing target without a word, so the old
// text of A.ZIP in area 2 is checked at the end.
TEST_F(MoveEntriesTest, ARefusedRenameKeepsTheEntryAndBothFiles) {
  TwoAreas(false);
  // The names in the last argument are listed but get no file on disk.
  WriteEntries(1, {"A.ZIP", "B.ZIP"}, {"B.ZIP"});
  host.WriteFile(AreaDir(2) + "A.ZIP", "already there");
  OpenArea(1);
  keys.AddChar('m');
  ChooseArea(2);
  ExpectNotice("ERROR moving File!", "", "File # 1 of 2    Tagged : 0");
  ExpectPage({"A.ZIP", "B.ZIP"});
  keys.AddExtended(scan::kDown);
  keys.AddChar('m');  // B.ZIP is missing
  // The area chosen last is remembered, so this time the selector opens on area 2, and the second
  // argument says so.
  ChooseArea(2, 2);
  ExpectNotice("ERROR moving File!", "", "File # 2 of 2    Tagged : 0");
  ExpectPage({"A.ZIP", "B.ZIP"});
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile(AreaDir(2) + "A.ZIP"), "already there");
  EXPECT_EQ(host.ReadFile(AreaDir(1) + "A.ZIP"), Content("A.ZIP"));
  // With M the line follows the file: two refused moves leave the target without a listing at all.
  EXPECT_FALSE(host.Exists(ListingOf(2)));
}

TEST_F(MoveEntriesTest, AFailedCopyShowsItsNoticeAndKeepsTheEntry) {
  TwoAreas(true);
  if (IsSkipped()) return;
  WriteEntries(1, {"GONE.ZIP", "RO.ZIP", "THERE.ZIP", "OK.ZIP"}, {"GONE.ZIP"});
  // A read-only source is refused with the same notice as a missing one, and must still be there
  // with its content afterwards.
  chmod(host.HostPath(AreaDir(1) + "RO.ZIP").c_str(), 0444);
  host.WriteFile("D:\\A2\\THERE.ZIP", "kept");
  OpenArea(1);
  struct Step {
    const char* line1;
    const char* line2;
  } steps[] = {{"C:\\A1\\GONE.ZIP", "Not Found - Aborting"},
               {"C:\\A1\\RO.ZIP", "Not Found - Aborting"},
               {"D:\\A2\\THERE.ZIP", "Is Not Valid - Aborting"}};
  int entry = 1;
  for (const Step& step : steps) {
    // The bar is back on the first entry after each refusal, so entry 3, THERE.ZIP, takes two
    // presses of Down.
    for (int i = 1; i < entry; ++i) keys.AddExtended(scan::kDown);
    keys.AddChar('m');
    ChooseArea(2, entry == 1 ? 1 : 2);
    ExpectNotice(step.line1, step.line2);
    ExpectPage({"GONE.ZIP", "RO.ZIP", "THERE.ZIP", "OK.ZIP"});
    ++entry;
  }
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile("D:\\A2\\THERE.ZIP"), "kept");
  EXPECT_EQ(host.ReadFile(AreaDir(1) + "THERE.ZIP"), Content("THERE.ZIP"));
  EXPECT_EQ(host.ReadFile(AreaDir(1) + "RO.ZIP"), Content("RO.ZIP"));
  EXPECT_FALSE(host.Exists("D:\\A2\\RO.ZIP"));
  // Three failed copies add no line, so no listing was started in the target.
  EXPECT_FALSE(host.Exists("D:\\A2\\SFFILES.BBS"));
}

// Two properties of the copy are checked: it takes over the source's mode instead of the default
// one, and a symbolic link in the source area is refused rather than read through.
TEST_F(MoveEntriesTest, ACopyKeepsAPrivateFilePrivateAndFollowsNoPlantedLink) {
  TwoAreas(true);
  if (IsSkipped()) return;
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  // LINK.ZIP is listed without a file so that the symbolic link below can take its name.
  WriteEntries(1, {"PRIVATE.ZIP", "LINK.ZIP"}, {"LINK.ZIP"});
  ASSERT_EQ(chmod(host.HostPath(AreaDir(1) + "PRIVATE.ZIP").c_str(), 0600), 0);
  // A stranger's link to a file of ours, in a directory of a third user.
  host.WriteFile("C:\\SECRET\\SHADOW", "root:secret\n");
  ASSERT_EQ(chmod(host.HostPath("C:\\SECRET\\SHADOW").c_str(), 0600), 0);
  const std::string link = host.HostPath(AreaDir(1) + "LINK.ZIP");
  ASSERT_EQ(symlink(host.HostPath("C:\\SECRET\\SHADOW").c_str(), link.c_str()), 0);
  // lchown changes the link itself; chown would follow it and change the owner of SHADOW. With the
  // next line three users are in play: root runs the test, 12345 owns the link and 23456 the
  // directory.
  ASSERT_EQ(lchown(link.c_str(), 12345, 12345), 0);
  ASSERT_EQ(chown(host.HostPath(AreaDir(1)).c_str(), 23456, 23456), 0);
  // Under this mask a file created with 0666 would end up as 0644, so the 0600 expected below
  // cannot come from the mask. The mask belongs to the whole process and is put back right after
  // Run, before an ASSERT can leave the test.
  const mode_t old = umask(022);
  OpenArea(1);
  keys.AddChar('m');
  ChooseArea(2);
  ExpectPage({"LINK.ZIP"});
  // PRIVATE.ZIP has gone, so LINK.ZIP is now the first entry and Down is not needed.
  keys.AddChar('m');
  ChooseArea(2, 2);
  ExpectNotice("C:\\A1\\LINK.ZIP", "Not Found - Aborting");
  ExpectPage({"LINK.ZIP"});
  EXPECT_EQ(Run(), kScriptEnded);
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(host.HostPath("D:\\A2\\PRIVATE.ZIP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(host.ReadFile("D:\\A2\\PRIVATE.ZIP"), Content("PRIVATE.ZIP"));
  EXPECT_FALSE(host.Exists("D:\\A2\\LINK.ZIP"));
  // lstat looks at the link itself, where stat would report on SHADOW. The refused move must leave
  // the link in place.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(host.ReadFile("D:\\A2\\SFFILES.BBS"), LineFor("PRIVATE.ZIP") + "\r\n");
}

TEST_F(MoveEntriesTest, MoveIntoAMissingDirectoryOnAnotherDrive) {
  TwoAreas(true);
  if (IsSkipped()) return;
  // Replaces the area list made by TwoAreas, so that area 2 names a directory nobody created. The
  // copy's notice names the whole destination file.
  host.WriteAreas({{"Area 1", AreaDir(1)}, {"Area 2", "D:\\NONE\\"}});
  WriteEntries(1, {"A.ZIP"});
  OpenArea(1);
  keys.AddChar('m');
  ChooseArea(2);
  ExpectNotice("D:\\NONE\\A.ZIP", "Is Not Valid - Aborting");
  ExpectPage({"A.ZIP"});
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile(AreaDir(1) + "A.ZIP"), Content("A.ZIP"));
}

// Neither command gets as far as the area choice here: ALT-M finds nothing tagged, and on an empty
// listing both keys only beep. ESC then leaves without the question about saving, unlike after a
// choice that was opened and abandoned.
TEST_F(MoveEntriesTest, RefusalsBeforeTheChoiceChangeNothing) {
  TwoAreas(false);
  WriteEntries(1, {"A.ZIP"});
  host.WriteListing(ListingOf(2), {"Banner"}, {});
  OpenArea(1);
  keys.AddExtended(scan::kAltM);
  ExpectNotice("No Files Have Been Tagged", "For Moving", "File # 1 of 1    Tagged : 0");
  keys.AddChar(27);  // nothing changed: no question
  OpenArea(2);
  keys.AddChar('m');
  keys.AddExtended(scan::kAltM);
  keys.AddChar(27);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 2) << "M and ALT-M on an empty listing";
}

TEST_F(MoveEntriesTest, ACdRomAreaCannotBeMovedFromOrInto) {
  host.MapDrive('C');
  host.MakeDir(AreaDir(1));
  host.MakeDir("C:\\CD\\");
  // The third field marks a CD-ROM area. Its listing is not kept in its own directory but in the
  // node's second one, under the area's number: SFFILES.2 for area 2. C:\DISC is never created.
  host.WriteAreas({{"Area 1", AreaDir(1)}, {"Disc", "C:\\DISC\\", true}});
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  WriteEntries(1, {"A.ZIP", "B.ZIP"});
  host.WriteListing("C:\\CD\\SFFILES.2", {"Banner"}, {LineFor("CD.ZIP")});
  host.WriteFile("C:\\CD\\CD.ZIP", Content("CD.ZIP"));
  OpenArea(1);
  keys.AddChar('m');
  ChooseArea(2);
  // As a target the disc is refused only after it was chosen; as a source, further down, before
  // the selector opens.
  ExpectNotice("You cannot Move File", "Into CDROM Area!");
  ExpectPage({"A.ZIP", "B.ZIP"});
  // Still an ordinary area: D deletes, and the save writes its own listing.
  keys.AddChar('d');
  keys.AddChar('y');
  SaveAndLeave();
  keys.AddChar(13);  // the disc (the choice above is remembered)
  keys.AddChar('m');
  ExpectNotice("You Can Not Move CDROM Files", "");
  // Tagging on a disc is allowed, so the ALT-M that follows is refused for the CD-ROM and not for
  // want of tagged files.
  keys.AddExtended(scan::kAltT);
  keys.AddExtended(scan::kAltM);
  ExpectNotice("You Can Not Move CDROM Files", "");
  keys.AddChar(27);  // no question: nothing changed
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_FALSE(host.Exists(AreaDir(1) + "A.ZIP"));
  EXPECT_EQ(EntriesOf(ListingOf(1)), std::vector<std::string>{LineFor("B.ZIP")});
  EXPECT_EQ(host.ReadFile("C:\\CD\\SFFILES.2"), "Banner\r\n" + LineFor("CD.ZIP") + "\r\n");
}

TEST_F(MoveEntriesTest, OntoItselfIsRefusedByTheTextOfThePath) {
  TwoAreas(false);
  WriteEntries(1, {"A.ZIP"});
  OpenArea(1);
  keys.AddChar('m');
  ChooseArea(1);
  // This notice comes from comparing the two paths as text; the next test shows a spelling that
  // gets past it.
  ExpectNotice("You cannot Move File", "Onto Itself!!");
  ExpectPage({"A.ZIP"});
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_FALSE(host.Exists(ListingOf(1) + ".x"));
  EXPECT_EQ(host.ReadFile(ListingOf(1)), "Banner\r\n" + LineFor("A.ZIP") + "\r\n");
}

TEST_F(MoveEntriesTest, TheSameDirectorySpelledOtherwiseFailsAsARefusedRename) {
  TwoAreas(false, "c:\\a1");
  // TwoAreas made a second host directory in lower case; with it gone, c:\a1 can only lead to A1.
  // The texts differ, so the move goes on to the rename, which finds A.ZIP already at the
  // destination, namely the source itself, and is refused.
  host.Remove(host.root() + "/drive_c/a1");  // the host has the one directory A1
  WriteEntries(1, {"A.ZIP"});
  OpenArea(1);
  keys.AddChar('m');
  ChooseArea(2);
  ExpectNotice("ERROR moving File!", "");
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile(AreaDir(1) + "A.ZIP"), Content("A.ZIP"));
  EXPECT_EQ(host.ReadFile(ListingOf(1)), "Banner\r\n" + LineFor("A.ZIP") + "\r\n");
}

TEST_F(MoveEntriesTest, EscDuringTheChoiceMovesNothingButCountsAsAChange) {
  TwoAreas(false);
  WriteEntries(1, {"A.ZIP", "B.ZIP"});
  OpenArea(1);
  keys.AddExtended(scan::kDown);
  keys.AddChar('m');
  // Puts the bar on area 2 before ESC, so the checks below show that an area under the bar counts
  // for nothing until it is chosen.
  keys.AddExtended(scan::kDown);
  keys.AddChar(27);
  ExpectPage({"A.ZIP", "B.ZIP"});
  keys.AddChar(27);
  // The question appears although both entries are still there: opening the area choice is enough
  // to mark the listing as changed.
  keys.AddCheck([] { EXPECT_EQ(ScreenText(12, 16, 64), CentreExpect("Has Been Changed. Save? ", 49)); });
  keys.AddChar('n');
  keys.AddCheck([] { EXPECT_EQ(ScreenText(6, 2, 22), "File Area # 1:  Area ") << "ESC chose nothing"; });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_TRUE(host.Exists(AreaDir(1) + "B.ZIP"));
  EXPECT_FALSE(host.Exists(ListingOf(2)));
}

TEST_F(MoveEntriesTest, AltXDuringTheChoiceMovesNothingAndEndsAfterTheSelectorIsLeft) {
  TwoAreas(false);
  WriteEntries(1, {"A.ZIP", "B.ZIP"});
  OpenArea(1);
  keys.AddChar('m');
  keys.AddExtended(scan::kAltX);
  ExpectPage({"A.ZIP", "B.ZIP"});
  keys.AddCheck([] { EXPECT_TRUE(EndRequested); });
  // U takes the entry out of the listing and leaves the file on disk, as the checks after Run
  // confirm.
  keys.AddChar('u');  // the file selector goes on working
  ExpectPage({"B.ZIP"});
  keys.AddChar(27);
  keys.AddChar('y');
  // Zero, not kScriptEnded: the program came to its own end once the file selector was left, as
  // ALT-X had asked.
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(host.Exists(AreaDir(1) + "A.ZIP"));
  EXPECT_FALSE(host.Exists(AreaDir(2) + "A.ZIP"));
  EXPECT_EQ(EntriesOf(ListingOf(1)), std::vector<std::string>{LineFor("B.ZIP")});
}

TEST_F(MoveEntriesTest, TheTargetChoiceRefusesTheBatchSortAndKeepsItsOtherKeys) {
  TwoAreas(false);
  WriteEntries(1, {"B.ZIP", "A.ZIP"});
  host.WriteListing(ListingOf(2), {"Banner"}, {LineFor("Z.ZIP"), LineFor("Y.ZIP")});
  OpenArea(1);
  keys.AddChar('m');
  // F2 asks for the batch sort. It is answered by the one beep counted below; no SFFILES.BAK
  // appears, and area 2 keeps Z before Y.
  keys.AddExtended(scan::kF2);
  keys.AddExtended(scan::kAltH);
  keys.AddCheck([] { EXPECT_NE(ScreenDump().find("DOS Version"), std::string::npos) << ScreenDump(); });
  keys.AddChar(' ');
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect(kMoveTitle, 80)); });
  keys.AddExtended(scan::kAltS);
  keys.AddChar('d');
  keys.AddCheck([] { EXPECT_EQ(ScreenText(2, 2, 79), CentreExpect("Sort Type: DATE ")); });
  keys.AddChar(27);
  ExpectPage({"B.ZIP", "A.ZIP"});
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 1);
  EXPECT_FALSE(host.Exists(AreaDir(1) + "SFFILES.BAK"));
  EXPECT_FALSE(host.Exists(AreaDir(2) + "SFFILES.BAK"));
  EXPECT_EQ(EntriesOf(ListingOf(2)), (std::vector<std::string>{LineFor("Z.ZIP"), LineFor("Y.ZIP")}));
  EXPECT_EQ(host.ReadFile("CONFS.DAT").substr(0, 1), std::string(1, '\x01'));
}

// The tagged entries are neighbours on purpose. When B leaves, C moves up into its place, so a
// walk that stepped on regardless would pass over C.
TEST_F(MoveEntriesTest, MoveTaggedWalksAdjacentEntriesAndMovesOnlyAMissingFilesLineAnyway) {
  TwoAreas(false);
  WriteEntries(1, {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "E.ZIP"}, {"D.ZIP"});
  host.WriteFile(AreaDir(2) + "C.ZIP", "already there");
  OpenArea(1);
  // Down puts the bar on entry 2, and each space tags an entry and steps on, so the bar comes to
  // rest on 5. That is the 5 in the notices, while the total has already dropped from 5 to 4.
  keys.AddExtended(scan::kDown);
  keys.AddChar(' ');
  keys.AddChar(' ');
  keys.AddChar(' ');  // B, C, D
  keys.AddExtended(scan::kAltM);
  ExpectChoice(kMoveAllTitle);
  ChooseArea(2);
  // B has gone, C stands in place 2; the notice shows the entry the bar was
  // on when the command began, whatever the count is now. C is there but
  // cannot be moved: its entry stays, still tagged. D's file is missing:
  // its line moves all the same.
  ExpectNotice("ERROR Moving C.ZIP", "Kept In This Area", "File # 5 of 4    Tagged : 2");
  // The total is still 4 and the tagged still 2, C and D, because C was kept and D's line has not
  // left yet. Once it has, 3 entries and 1 tag remain.
  ExpectNotice("ERROR Moving D.ZIP", "Only Updating SFFILES", "File # 5 of 4    Tagged : 2");
  ExpectPage({"A.ZIP", "C.ZIP", "E.ZIP"});
  ExpectCounter("File # 1 of 3    Tagged : 1");
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile(AreaDir(2) + "B.ZIP"), Content("B.ZIP"));
  EXPECT_EQ(host.ReadFile(AreaDir(2) + "C.ZIP"), "already there");
  EXPECT_EQ(host.ReadFile(AreaDir(1) + "C.ZIP"), Content("C.ZIP"));
  // B moved with its file and D as a line alone; C, which was kept, must not be listed here.
  EXPECT_EQ(host.ReadFile(ListingOf(2)), LineFor("B.ZIP") + "\r\n" + LineFor("D.ZIP") + "\r\n");
}

// The copy reports its own failure first, then ALT-M says what it does with the entry. Since the
// file is missing, its line moves anyway: the target ends with three lines but two files.
TEST_F(MoveEntriesTest, MoveTaggedAcrossFileSystemsReportsAFailedCopyTwice) {
  TwoAreas(true);
  if (IsSkipped()) return;
  WriteEntries(1, {"A.ZIP", "B.ZIP", "C.ZIP"}, {"B.ZIP"});
  OpenArea(1);
  keys.AddExtended(scan::kAltT);
  keys.AddExtended(scan::kAltM);
  ChooseArea(2);
  ExpectNotice("C:\\A1\\B.ZIP", "Not Found - Aborting");
  ExpectNotice("Error Moving B.ZIP", "Updating SFFILES");
  ExpectPage({"[Empty]"});
  EXPECT_EQ(Run(), kScriptEnded);
  for (const char* n : {"A.ZIP", "C.ZIP"}) {
    EXPECT_EQ(host.ReadFile(std::string("D:\\A2\\") + n), Content(n));
    EXPECT_FALSE(host.Exists(AreaDir(1) + n));
  }
  EXPECT_EQ(host.ReadFile("D:\\A2\\SFFILES.BBS"),
            LineFor("A.ZIP") + "\r\n" + LineFor("B.ZIP") + "\r\n" + LineFor("C.ZIP") + "\r\n");
}

// ALT-M checks the directory once, before the first entry. Otherwise each file would fail in turn,
// and a missing file's line would have no listing to go to. The notice names the directory, not a
// file.
TEST_F(MoveEntriesTest, MoveTaggedIntoAMissingDirectoryIsRefusedBeforeAnythingMoves) {
  TwoAreas(false);
  host.WriteAreas({{"Area 1", AreaDir(1)}, {"Area 2", "C:\\GONE\\"}});
  WriteEntries(1, {"A.ZIP", "B.ZIP"});
  OpenArea(1);
  keys.AddExtended(scan::kAltT);
  keys.AddExtended(scan::kAltM);
  ChooseArea(2);
  ExpectNotice("C:\\GONE\\", "Is Not Valid - Aborting");
  ExpectPage({"A.ZIP", "B.ZIP"});
  keys.AddCheck([] { EXPECT_EQ(AttrAt(2, 7), 0x0C) << "still tagged"; });
  SaveAndLeave();
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_TRUE(host.Exists(AreaDir(1) + "A.ZIP"));
  EXPECT_FALSE(host.Exists("C:\\GONE"));
  EXPECT_EQ(EntriesOf(ListingOf(1)), (std::vector<std::string>{LineFor("A.ZIP"), LineFor("B.ZIP")}));
}

// An empty path needs a refusal of its own: WithBackslash turns it into a lone backslash, which
// DOS reads as the root of the current drive. With no path to show, the notice gives the area's
// number.
TEST_F(MoveEntriesTest, AnAreaWithoutAPathIsRefusedByItsNumber) {
  TwoAreas(false);
  host.WriteAreas({{"Area 1", AreaDir(1)}, {"Area 2", ""}});
  WriteEntries(1, {"A.ZIP", "B.ZIP"});
  OpenArea(1);
  keys.AddChar('m');
  ChooseArea(2);
  ExpectNotice("Area 2 Has No Path", "Is Not Valid - Aborting");
  ExpectPage({"A.ZIP", "B.ZIP"});
  keys.AddExtended(scan::kAltT);
  keys.AddExtended(scan::kAltM);
  ChooseArea(2);
  ExpectNotice("Area 2 Has No Path", "Is Not Valid - Aborting");
  ExpectPage({"A.ZIP", "B.ZIP"});
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_TRUE(host.Exists(AreaDir(1) + "A.ZIP"));
  EXPECT_TRUE(host.Exists(AreaDir(1) + "B.ZIP"));
}

// DOS renames on one drive letter, and a rename into a directory that is
// not there fails: the rename's notice, not the copy's.
TEST_F(MoveEntriesTest, MoveIntoAMissingDirectoryOnTheSameDriveFailsAsARename) {
  TwoAreas(false);
  host.WriteAreas({{"Area 1", AreaDir(1)}, {"Area 2", "C:\\GONE\\"}});
  WriteEntries(1, {"A.ZIP"});
  OpenArea(1);
  keys.AddChar('m');
  ChooseArea(2);
  ExpectNotice("ERROR moving File!", "");
  ExpectPage({"A.ZIP"});
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile(AreaDir(1) + "A.ZIP"), Content("A.ZIP"));
  EXPECT_FALSE(host.Exists("C:\\GONE"));
}

TEST_F(MoveEntriesTest, ACopyWaitingForAnotherOrvantoSaysSoInTheTitleBand) {
  TwoAreas(true);
  if (IsSkipped()) return;
  WriteEntries(1, {"A.ZIP"});
  // Holds the lock on the target directory until the test ends, so the copy cannot get it and must
  // give up.
  LockHolder holder(host.HostPath(target_));
  ASSERT_TRUE(holder.holding());
  // Keeps the wait down to 200 ms. It has to be set before Run and is removed afterwards, so that
  // later tests do not inherit it.
  setenv("ORVANTO_LOCK_WAIT_MS", "200", 1);
  std::vector<std::string> bands;
  // The waiting text comes and goes while one key is being handled, where no queued check can run.
  // Each screen put out is therefore watched, and row 4 is noted whenever it differs from the one
  // before.
  keys.WatchPresents([&bands](const ScreenCells& cells) {
    const std::string row = FrameText(cells, 4, 1, 80);
    if (bands.empty() || bands.back() != row) bands.push_back(row);
  });
  OpenArea(1);
  keys.AddChar('m');
  ChooseArea(2);
  ExpectNotice(target_, "Is Busy - Aborting");
  ExpectPage({"A.ZIP"});
  // The result is kept and compared later, so that the variable and the watcher, which refers to
  // the local bands, are cleared first.
  const int code = Run();
  unsetenv("ORVANTO_LOCK_WAIT_MS");
  keys.WatchPresents(nullptr);
  EXPECT_EQ(code, kScriptEnded);
  const std::string waiting = CentreExpect("Waiting for another ORVANTO", 80);
  auto shown = std::find(bands.begin(), bands.end(), waiting);
  // An ASSERT, because bands.back() below needs at least one element.
  ASSERT_NE(shown, bands.end()) << ::testing::PrintToString(bands);
  // Gone again once the wait is over.
  EXPECT_EQ(bands.back().find("Waiting"), std::string::npos);
  EXPECT_EQ(host.ReadFile(AreaDir(1) + "A.ZIP"), Content("A.ZIP"));
}

// Guards against an area number squeezed into one byte: index 299 would become 299 - 256 = 43, and
// the file would land in area 44.
TEST_F(MoveEntriesTest, AnAreaNumberedAbove255IsATargetLikeAnyOther) {
  MakeAreas(300);
  WriteEntries(1, {"A.ZIP"});
  OpenArea(1);
  keys.AddChar('m');
  for (int i = 0; i < 23; ++i) keys.AddExtended(scan::kPgDn);  // index 299
  // One column more than in the other checks of this row, since a third digit makes the text 22
  // cells long.
  keys.AddCheck([] { EXPECT_EQ(ScreenText(6, 2, 23), "File Area #300:  Area "); });
  keys.AddChar(13);
  ExpectPage({"[Empty]"});
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile(AreaDir(300) + "A.ZIP"), Content("A.ZIP"));
  EXPECT_EQ(host.ReadFile(ListingOf(300)), LineFor("A.ZIP") + "\r\n");
  EXPECT_EQ(RememberedArea, 299);
}

TEST_F(MoveEntriesTest, OpeningAnAreaAndMovingIntoOneSweepWhatAKilledCopyLeft) {
  TwoAreas(false);
  WriteEntries(1, {"A.ZIP", "B.ZIP"});
  host.WriteListing(ListingOf(2), {"Banner"}, {});
  // Partial copies under hidden names whose lock nobody holds.
  const std::string left_in_1 = AreaDir(1) + ".orvanto-move-999999-1";
  const std::string left_in_2 = AreaDir(2) + ".orvanto-move-999999-2";
  host.WriteFile(left_in_1, "partial");
  host.WriteFile(left_in_2, "partial");
  OpenArea(1);
  keys.AddCheck([&] {
    EXPECT_FALSE(host.Exists(left_in_1)) << "opened";
    EXPECT_TRUE(host.Exists(left_in_2)) << "not yet moved into";
  });
  keys.AddChar('m');
  ChooseArea(2);
  ExpectPage({"B.ZIP"});
  keys.AddCheck([&] {
    EXPECT_FALSE(host.Exists(left_in_2)) << "moved into with M";
    // M has just swept the first leftover, so a new one is planted in the middle of the script.
    // Without it the check after Run would pass even if ALT-M swept nothing.
    host.WriteFile(left_in_2, "partial");
  });
  keys.AddExtended(scan::kAltT);
  keys.AddExtended(scan::kAltM);
  ChooseArea(2, 2);
  ExpectPage({"[Empty]"});
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_FALSE(host.Exists(left_in_2)) << "moved into with ALT-M";
  EXPECT_EQ(host.ReadFile(AreaDir(2) + "B.ZIP"), Content("B.ZIP"));
  EXPECT_EQ(EntriesOf(ListingOf(2)),
            (std::vector<std::string>{LineFor("A.ZIP"), LineFor("B.ZIP")}));
}

TEST(MoveDestination, TakesTheNameAfterTheLastBackslashOrColon) {
  EXPECT_EQ(DestinationIn("C:\\A1\\F.ZIP", "D:\\B"), Text("D:\\B\\F.ZIP"));
  // A backslash that is already there is not doubled.
  EXPECT_EQ(DestinationIn("C:\\A1\\F.ZIP", "D:\\B\\"), Text("D:\\B\\F.ZIP"));
  // There is no backslash in this source, so the colon after the drive letter ends the part that
  // is dropped.
  EXPECT_EQ(DestinationIn("C:F.ZIP", "D:\\"), Text("D:\\F.ZIP"));
  EXPECT_EQ(WithBackslash(""), Text("\\"));
}

}  // namespace
