// Entry names that would reach outside the area or name its listing files
// are files that are not there, for every command that touches files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "listing/entry_file.h"
#include "support/file_commands_harness.h"

namespace {

namespace fs = std::filesystem;

// Several tests walk this list in order and expect one notice for each name, so its order is the
// order of the notices. Its length is also written out as "of 9" in two counter checks, which must
// change with it.
const std::vector<std::string> kHostile = {"SFFILES.BBS", "sffiles.bak", "SFFILES.1",
                                           "..\\OUT.ZIP",  "C:\\OUT.ZIP", "/OUT.ZIP",
                                           "..",           ".",           ""};

// Every file under a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  // Keys are full host paths and folders are passed over, so a file that is made, lost or altered
  // shows as a difference, while a new empty folder does not.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

class HostileNamesTest : public FileCommandsHarness {
 protected:
  // Real files stand where a hostile name might lead: OUT.ZIP at the drive's root and in the area,
  // and SFFILES.BAK and SFFILES.1 beside the listing. A command that resolved such a name would
  // find something to damage. The snapshot must come after the last write, or the setup itself
  // would count as a change.
  void SetUp() override {
    FileCommandsHarness::SetUp();
    host.MapDrive('C');
    other_ = MapOtherFileSystem('D');
    for (int area = 1; area <= 2; ++area) host.MakeDir(AreaDir(area));
    std::vector<HostArea> areas = {{"Area 1", AreaDir(1)}, {"Area 2", AreaDir(2)}};
    if (other_) {
      host.MakeDir("D:\\A3\\");
      areas.push_back({"Area 3", "D:\\A3\\"});
    }
    host.WriteAreas(areas);
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    host.WriteFile("C:\\OUT.ZIP", "outside the area");
    host.WriteFile(AreaDir(1) + "OUT.ZIP", "in the area, named otherwise");
    host.WriteFile(AreaDir(1) + "SFFILES.BAK", "the backup");
    host.WriteFile(AreaDir(1) + "SFFILES.1", "a CD-ROM listing");
    std::vector<std::string> lines;
    for (const std::string& name : kHostile) lines.push_back(EntryLine(name, 5, "01-01-96", "x"));
    host.WriteListing(ListingOf(1), {"Banner"}, lines);
    before_ = Snapshot(host.root());
    OpenArea(1);
  }
  // Nothing changed on disk but the files named.
  void ExpectUnchangedBut(const std::vector<std::string>& changed = {}) {
    // A path named in changed leaves both maps, so its file may be new, altered or gone without
    // failing here; a caller that cares checks its content separately.
    std::map<std::string, std::string> after = Snapshot(host.root());
    std::map<std::string, std::string> before = before_;
    for (const std::string& path : changed) {
      before.erase(host.HostPath(path));
      after.erase(host.HostPath(path));
    }
    EXPECT_EQ(after, before);
  }
  // False where no second file system could be mapped; area 3 then does not exist.
  bool other_ = false;
  std::map<std::string, std::string> before_;
};

// No key moves the bar: each removal brings the next name under it. The script ends without a
// save, so the area's own listing must be unchanged on disk as well.
TEST_F(HostileNamesTest, DeleteRemovesTheEntriesAndErasesNothing) {
  for (const std::string& name : kHostile) {
    keys.AddChar('d');
    keys.AddChar('y');
    ExpectNotice(name + " Does Not Exist", "Removing From SFFILES");
  }
  ExpectPage({"[Empty]"});
  EXPECT_EQ(Run(), kScriptEnded);
  ExpectUnchangedBut();
}

TEST_F(HostileNamesTest, DeleteTaggedRemovesTheEntriesAndErasesNothing) {
  keys.AddExtended(scan::kAltT);
  keys.AddExtended(scan::kAltD);
  keys.AddChar('y');
  for (const std::string& name : kHostile) ExpectNotice(name + " Does Not Exist", "Removing From SFFILES");
  ExpectPage({"[Empty]"});
  EXPECT_EQ(Run(), kScriptEnded);
  ExpectUnchangedBut();
}

// A failed move keeps its entry and the bar is back on the first one, so pass i presses Down i
// times: for i = 2, two presses reach SFFILES.1.
TEST_F(HostileNamesTest, MoveOnOneDriveFailsAndKeepsTheEntries) {
  for (std::size_t i = 0; i < kHostile.size(); ++i) {
    for (std::size_t k = 0; k < i; ++k) keys.AddExtended(scan::kDown);
    keys.AddChar('m');
    ChooseArea(2, i == 0 ? 1 : 2);
    ExpectNotice("ERROR moving File!", "");
  }
  ExpectCounter("File # 1 of 9    Tagged : 0");
  EXPECT_EQ(Run(), kScriptEnded);
  ExpectUnchangedBut();
}

TEST_F(HostileNamesTest, MoveToAnotherDriveIsSourceNotFound) {
  if (!other_) GTEST_SKIP() << "no second file system";
  for (std::size_t i = 0; i < kHostile.size(); ++i) {
    for (std::size_t k = 0; k < i; ++k) keys.AddExtended(scan::kDown);
    keys.AddChar('m');
    ChooseArea(3, i == 0 ? 1 : 3);
    ExpectNotice(AreaDir(1) + kHostile[i], "Not Found - Aborting");
  }
  ExpectCounter("File # 1 of 9    Tagged : 0");
  EXPECT_EQ(Run(), kScriptEnded);
  ExpectUnchangedBut();
  // Counts hidden names too, so a partial copy left behind would fail.
  EXPECT_TRUE(fs::is_empty(host.HostPath("D:\\A3")));
}

// The lines arrive in area 2 though no file does. Area 1's listing is still compared, since
// nothing saves it here.
TEST_F(HostileNamesTest, MoveTaggedMovesOnlyTheLines) {
  keys.AddExtended(scan::kAltT);
  keys.AddExtended(scan::kAltM);
  ChooseArea(2);
  for (const std::string& name : kHostile)
    ExpectNotice("ERROR Moving " + name, "Only Updating SFFILES");
  ExpectPage({"[Empty]"});
  EXPECT_EQ(Run(), kScriptEnded);
  // The lines' move is a change of the board's journal.
  ExpectUnchangedBut({ListingOf(2), "ORVANTO.JNL"});
  EXPECT_EQ(EntriesOf(ListingOf(2)).size(), kHostile.size());
}

TEST_F(HostileNamesTest, ResizeMarksThemOffline) {
  keys.AddExtended(scan::kF1);
  keys.AddCheck([] {
    // One row for each entry: nine names fill screen rows 6 to 14.
    for (int row = 6; row < 6 + static_cast<int>(kHostile.size()); ++row)
      EXPECT_EQ(ScreenText(row, 14, 22), "  OFFLINE") << row;
  });
  EXPECT_EQ(Run(), kScriptEnded);
  ExpectUnchangedBut();
}

TEST(EntryFile, TellsAreaFilesFromNamesThatReachElsewhere) {
  for (const std::string& name : kHostile) EXPECT_FALSE(IsAreaFileName(name)) << name;
  // Near misses that must stay usable: a shortened or empty extension, a digit followed by a
  // letter, another extension.
  for (const char* name : {"SFFILES.BB", "SFFILES.", "SFFILES.1A", "FILE.ZIP", "sffiles.txt", "A"})
    EXPECT_TRUE(IsAreaFileName(name)) << name;
  // The length of 3 keeps the NUL and the B; built from the bare literal, the string would end
  // after the A and be a valid name.
  EXPECT_FALSE(IsAreaFileName(std::string("A\0B", 3)));
  EXPECT_FALSE(IsAreaFileName("SFFILES.1234"));
  // ORVANTO's own hidden temporaries are no files of the area either.
  EXPECT_FALSE(IsAreaFileName(".orvanto-new-12-1"));
  // The name field is nine bytes here, five of name, two NULs and two spaces, and the padding must
  // not become part of the name.
  EXPECT_EQ(EntryName(Text(std::string("F.ZIP\0\0  ", 9) + "     0,1")), Text("F.ZIP"));
}

}  // namespace
