/*
 * Runs saves, appends and erases of an area's listing against real host files, then checks the
 * bytes, names, modes, owners and links they leave. A typical test writes SFFILES.BBS, puts entry
 * lines in the global Listing through Fill, calls SaveListing or AppendEntryLine, and reads back
 * the listing and SFFILES.BAK. A save takes its header lines from the file on disk and its entries
 * from Listing, so both must be set up first. Refusals arrive as a program end with a DOS error
 * code: 2 for a missing file, 5 for denied access. The later tests call ReadListing directly to
 * compare read stamps and line sinks.
 */
#include "listing/listing_save.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "listing/listing.h"
#include "listing/read/listing_file.h"
#include "platform/seam/file_ops.h"
#include "platform/durable/read_stamp.h"
#include "support/host_builder.h"

namespace {

// None of these lines carries a line end. The tests add CR LF or LF themselves, so an expected
// file spells out exactly which ends the code must write.
const std::string kA = EntryLine("A.ZIP", 512, "05-17-96", "First");
const std::string kB = EntryLine("B.ZIP", 1234, "05-18-96", "Second");
const std::string kC = EntryLine("C.ZIP", 42000, "05-19-96", "Third");

// Replaces the whole global table, which outlives a single test. ListingEmpty has to be cleared
// with it: while it is true, a save writes the header alone and leaves out the rows.
void Fill(const std::vector<std::string>& lines) {
  Listing.Clear();
  for (const std::string& line : lines) Listing.Append(line);
  ListingEmpty = false;
}

// Names in the directory that are not the given ones (temporary leftovers).
std::vector<std::string> OtherFiles(const std::string& dir, std::vector<std::string> known) {
  std::vector<std::string> others;
  // Names are compared exactly, case included, so a file that differs from a known name only in
  // case counts as a leftover. The iterator does not report the directory itself or its parent.
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

// Googletest builds a new fixture, and so a new HostBuilder, for each test, but the globals
// Listing, ListingEmpty and ListingReadAs carry over from one test to the next.
class ListingSave : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drive has to be mapped first, because the path in the next call is given in terms of C:.
    host.MapDrive('C');
    host.MakeDir("C:\\FILES");
    host.Enter();  // the board's journal lies in its host directory
  }
  HostBuilder host;
};

}  // namespace

TEST_F(ListingSave, HeaderLinesSurviveASaveAndTheBackupIsThePreviousFile) {
  // The header ends at the first entry line, here B. The continuation line, the trailer and the
  // Ctrl-Z come after it and are not in the table, so the saved file has none of them, while the
  // backup keeps them byte for byte.
  std::string old_file = "Welcome\r\nto the area\r\n" + kB + "\r\n   continued\r\n" + kA +
                         "\r\ntrailer\r\n\x1a";
  host.WriteFile("C:\\FILES\\SFFILES.BBS", old_file);
  Fill({kA, kB, kC});
  SaveListing("C:\\FILES\\", 1, false);
  std::string saved = "Welcome\r\nto the area\r\n" + kA + "\r\n" + kB + "\r\n" + kC + "\r\n";
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BBS"), saved);
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BAK"), old_file);
  // A second save replaces the backup with the first save's result.
  Fill({kC});
  SaveListing("C:\\FILES\\", 1, false);
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BBS"), "Welcome\r\nto the area\r\n" + kC + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BAK"), saved);
  EXPECT_TRUE(OtherFiles(host.HostPath("C:\\FILES"), {"SFFILES.BBS", "SFFILES.BAK"}).empty());
  struct stat a, b;
  ASSERT_EQ(stat(host.HostPath("C:\\FILES\\SFFILES.BBS").c_str(), &a), 0);
  ASSERT_EQ(stat(host.HostPath("C:\\FILES\\SFFILES.BAK").c_str(), &b), 0);
  // Equal inodes would mean that both names still lead to one file, and a later write in place to
  // the listing would change the backup as well.
  EXPECT_NE(a.st_ino, b.st_ino);
}

TEST_F(ListingSave, EmptyListingKeepsItsHeaderOnlyAndAnEmptyFileGivesOneEmptyLine) {
  host.WriteFile("C:\\FILES\\SFFILES.BBS", "Banner\r\n" + kA + "\r\n");
  Listing.Clear();
  // The placeholder row is in the table, yet it must not reach the file: with ListingEmpty set,
  // only "Banner" is written back.
  Listing.Append("[Empty]");
  ListingEmpty = true;
  SaveListing("C:\\FILES\\", 1, false);
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BBS"), "Banner\r\n");
  // A file of no bytes is taken to hold one empty header line, so the save puts a bare CR LF
  // before the first entry.
  host.WriteFile("C:\\FILES\\SFFILES.BBS", "");
  Fill({kA});
  SaveListing("C:\\FILES\\", 1, false);
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BBS"), "\r\n" + kA + "\r\n");
  ListingEmpty = false;
}

TEST_F(ListingSave, LongHeaderLineIsWrittenBackCut) {
  // Of the 300 characters the first 255 are kept. The other 45 are dropped, not carried over to a
  // line of their own.
  host.WriteFile("C:\\FILES\\SFFILES.BBS", std::string(300, 'h') + "\r\n" + kA + "\r\n");
  Fill({kA});
  SaveListing("C:\\FILES\\", 1, false);
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BBS"), std::string(255, 'h') + "\r\n" + kA + "\r\n");
}

// With the last argument true, the number becomes the extension, so 7 gives SFFILES.7. The backup
// name has no number: two numbered listings in one directory share SFFILES.BAK, which then holds
// the previous file of whichever was saved last.
TEST_F(ListingSave, CdRomListingIsNumberedAndSharesTheBackup) {
  host.MakeDir("C:\\CDLISTS");
  host.WriteFile("C:\\CDLISTS\\SFFILES.7", "CD seven\r\n" + kB + "\r\n");
  Fill({kA});
  SaveListing("C:\\CDLISTS\\", 7, true);
  EXPECT_EQ(host.ReadFile("C:\\CDLISTS\\SFFILES.7"), "CD seven\r\n" + kA + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\CDLISTS\\SFFILES.BAK"), "CD seven\r\n" + kB + "\r\n");
}

TEST_F(ListingSave, MissingListingStopsBeforeAnythingIsWritten) {
  Fill({kA});
  // A save needs the existing file for its header and therefore does not create a missing one,
  // unlike AppendEntryLine. The empty list of known names further down demands that the folder
  // holds nothing at all afterwards.
  auto end = CatchProgramEnd([] { SaveListing("C:\\FILES\\", 1, false); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 2);
  EXPECT_EQ(end->report, "Runtime error 2: cannot open C:\\FILES\\SFFILES.BBS (" +
                             host.HostPath("C:\\FILES\\SFFILES.BBS") + ")");
  EXPECT_TRUE(OtherFiles(host.HostPath("C:\\FILES"), {}).empty());
}

TEST_F(ListingSave, ListingFoundWithoutRegardToCase) {
  // The save must find the lower-case file and write back under that same spelling. A new
  // upper-case file beside it would leave two listings in one folder.
  host.WriteFile("C:\\FILES\\sffiles.bbs", "Head\r\n" + kB + "\r\n");
  Fill({kA});
  SaveListing("C:\\FILES\\", 1, false);
  EXPECT_EQ(host.ReadFile("C:\\FILES\\sffiles.bbs"), "Head\r\n" + kA + "\r\n");
  EXPECT_FALSE(host.Exists("C:\\FILES\\SFFILES.BBS"));
}

TEST_F(ListingSave, AppendCreatesTheFileAndWritesOverACtrlZ) {
  AppendEntryLine("C:\\FILES\\", kA);
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BBS"), kA + "\r\n");
  // Reading stops at a Ctrl-Z, so an entry written behind it would not be seen again. The append
  // therefore starts on the Ctrl-Z byte and overwrites it.
  host.WriteFile("C:\\FILES\\SFFILES.BBS", "Head\r\n" + kA + "\r\n\x1a");
  AppendEntryLine("C:\\FILES\\", kB);
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BBS"), "Head\r\n" + kA + "\r\n" + kB + "\r\n");
}

TEST_F(ListingSave, AppendSeparatesAListingLeftLinkedToItsBackup) {
  host.WriteFile("C:\\FILES\\SFFILES.BBS", "Head\r\n" + kA + "\r\n");
  // Both names now lead to one inode. Appending in place would add the line to the backup too, so
  // the append must first give the listing a file of its own.
  ASSERT_EQ(link(host.HostPath("C:\\FILES\\SFFILES.BBS").c_str(),
                 host.HostPath("C:\\FILES\\SFFILES.BAK").c_str()), 0);
  AppendEntryLine("C:\\FILES\\", kB);
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BBS"), "Head\r\n" + kA + "\r\n" + kB + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BAK"), "Head\r\n" + kA + "\r\n");
  EXPECT_TRUE(OtherFiles(host.HostPath("C:\\FILES"), {"SFFILES.BBS", "SFFILES.BAK"}).empty());
}

TEST_F(ListingSave, SaveOverAListingLeftLinkedToItsBackup) {
  host.WriteFile("C:\\FILES\\SFFILES.BBS", "Head\r\n" + kA + "\r\n");
  // Here the backup already is the file about to be saved over. The save must still end with the
  // new entry in the listing and the old one in the backup, without a leftover name.
  ASSERT_EQ(link(host.HostPath("C:\\FILES\\SFFILES.BBS").c_str(),
                 host.HostPath("C:\\FILES\\SFFILES.BAK").c_str()), 0);
  Fill({kB});
  SaveListing("C:\\FILES\\", 1, false);
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BBS"), "Head\r\n" + kB + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BAK"), "Head\r\n" + kA + "\r\n");
  EXPECT_TRUE(OtherFiles(host.HostPath("C:\\FILES"), {"SFFILES.BBS", "SFFILES.BAK"}).empty());
}

TEST_F(ListingSave, EraseFileStopsOnAMissingFile) {
  host.WriteFile("C:\\FILES\\X.ZIP", "x");
  EraseFile("C:\\FILES\\X.ZIP");
  EXPECT_FALSE(host.Exists("C:\\FILES\\X.ZIP"));
  // The file is gone by now, so the second erase ends the program with code 2 and does not pass
  // quietly.
  auto end = CatchProgramEnd([] { EraseFile("C:\\FILES\\X.ZIP"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 2);
}

TEST_F(ListingSave, AppendThatFailsAfterOpeningNeverEmptiesTheListing) {
  const std::string before = "Head\r\n" + kA + "\r\n\x1a";
  host.WriteFile("C:\\FILES\\SFFILES.BBS", before);
  // Operation 1 opens the listing for appending, 2 reads its tail.
  file_faults::FailNth(0, Errno());
  // This run is made without a fault, only to count the file operations an append takes. The count
  // is the bound of the loop below, which fails each of them once.
  AppendEntryLine("C:\\FILES\\", kB);
  long ops = file_faults::Count();
  for (long n = 1; n <= ops; ++n) {
    // The previous round may have changed the listing, so each round starts again from the same
    // bytes, Ctrl-Z included.
    host.WriteFile("C:\\FILES\\SFFILES.BBS", before);
    file_faults::FailNth(n, Errno(EACCES));
    auto end = CatchProgramEnd([] { AppendEntryLine("C:\\FILES\\", kB); });
    file_faults::Reset();
    std::string after = host.ReadFile("C:\\FILES\\SFFILES.BBS");
    // Three states are allowed: untouched, cut back by the Ctrl-Z alone, or with the new line
    // complete. An empty file, a lost old entry or half of the new line fails the test.
    EXPECT_TRUE(after == before || after == "Head\r\n" + kA + "\r\n" ||
                after == "Head\r\n" + kA + "\r\n" + kB + "\r\n")
        << "operation " << n << ": " << after;
    // If the program went on despite the fault, the caller takes the entry as written, so it must
    // be there in full.
    if (!end) {
      EXPECT_EQ(after, "Head\r\n" + kA + "\r\n" + kB + "\r\n") << n;
    }
  }
}

TEST_F(ListingSave, TheRewrittenListingKeepsItsPermissionsAndGroup) {
  host.WriteFile("C:\\FILES\\SFFILES.BBS", kA + "\r\n");
  std::string path = host.HostPath("C:\\FILES\\SFFILES.BBS");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // A group of our own that is not our primary one, where there is one.
  gid_t groups[64];
  // The call gives -1 when there are more than 64 groups. The next line then falls back to the
  // current group, as it does with no more than one group.
  int count = getgroups(64, groups);
  gid_t group = count > 1 ? groups[count - 1] : getgid();
  // An owner of -1 leaves the user unchanged. A file's owner may give it to any group of its own
  // without being root.
  ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(-1), group), 0);
  Fill({kB});
  SaveListing("C:\\FILES\\", 1, false);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // A save that puts a new file in the listing's place has to carry over mode and group, or the
  // new file would get those of the running process.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BBS"), kB + "\r\n");
}

TEST_F(ListingSave, AListingThatIsASymbolicLinkIsRewrittenWhereItPoints) {
  host.MakeDir("C:\\REAL");
  host.WriteFile("C:\\REAL\\LIST.TXT", "Head\r\n" + kA + "\r\n");
  const std::string link = host.HostPath("C:\\FILES") + "/SFFILES.BBS";
  // A relative target is resolved from the directory that holds the link, so this leads from FILES
  // to its neighbour REAL.
  ASSERT_EQ(symlink("../REAL/LIST.TXT", link.c_str()), 0);
  Fill({kB, kC});
  SaveListing("C:\\FILES\\", 1, false);
  struct stat st;
  // lstat looks at the link itself. Had the save renamed a new file over the link's name, a
  // regular file would be found here. The backup belongs beside the link, not beside its target.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(host.ReadFile("C:\\REAL\\LIST.TXT"), "Head\r\n" + kB + "\r\n" + kC + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BAK"), "Head\r\n" + kA + "\r\n");
  EXPECT_TRUE(OtherFiles(host.HostPath("C:\\REAL"), {"LIST.TXT"}).empty());
  EXPECT_TRUE(OtherFiles(host.HostPath("C:\\FILES"), {"SFFILES.BBS", "SFFILES.BAK"}).empty());
}

TEST_F(ListingSave, ALinkPlantedByAnotherUserIsRefusedAsAccessDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  host.MakeDir("C:\\ELSEWHERE");
  host.WriteFile("C:\\ELSEWHERE\\PRECIOUS", "not a listing\r\n");
  const std::string link = host.HostPath("C:\\FILES") + "/SFFILES.BBS";
  // Whether a link is followed depends on who owns it. This one first belongs to a stranger, so
  // both save and append end with code 5, and the save stops before it makes a backup.
  ASSERT_EQ(symlink(host.HostPath("C:\\ELSEWHERE\\PRECIOUS").c_str(), link.c_str()), 0);
  // The link belongs to neither the directory's owner (us) nor us.
  ASSERT_EQ(lchown(link.c_str(), 4321, 4321), 0);
  Fill({kB});
  auto end = CatchProgramEnd([] { SaveListing("C:\\FILES\\", 1, false); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 5);
  EXPECT_EQ(host.ReadFile("C:\\ELSEWHERE\\PRECIOUS"), "not a listing\r\n");
  EXPECT_FALSE(host.Exists("C:\\FILES\\SFFILES.BAK"));
  auto append = CatchProgramEnd([] { AppendEntryLine("C:\\FILES\\", kC); });
  ASSERT_TRUE(append);
  EXPECT_EQ(append->code, 5);
  EXPECT_EQ(host.ReadFile("C:\\ELSEWHERE\\PRECIOUS"), "not a listing\r\n");
  // The same link in a directory that belongs to its owner is followed to
  // a file of that owner's.
  ASSERT_EQ(chown(host.HostPath("C:\\FILES").c_str(), 4321, 4321), 0);
  ASSERT_EQ(chown(host.HostPath("C:\\ELSEWHERE\\PRECIOUS").c_str(), 4321, 4321), 0);
  // Listing still holds the B entry from Fill. The target has no entry line, so its one line
  // counts as header and is kept above the new entry.
  SaveListing("C:\\FILES\\", 1, false);
  EXPECT_EQ(host.ReadFile("C:\\ELSEWHERE\\PRECIOUS"), "not a listing\r\n" + kB + "\r\n");
}

// The owner of the area's folder may point its listing at a file of its
// own, never make a save or an append write one of ours.
TEST_F(ListingSave, TheFolderOwnersLinkLeadsOnlyToAFileOfItsOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  constexpr uid_t kOwner = 65534;
  host.MakeDir("C:\\ELSEWHERE");
  host.WriteFile("C:\\ELSEWHERE\\PRECIOUS", "not a listing\r\n");
  const std::string precious = host.HostPath("C:\\ELSEWHERE\\PRECIOUS");
  const std::string link = host.HostPath("C:\\FILES") + "/SFFILES.BBS";
  ASSERT_EQ(symlink(precious.c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), kOwner, kOwner), 0);
  // The link now has the same owner as its folder, so the link alone is no ground for refusal.
  // What stops the save and the append is that the target still belongs to us.
  ASSERT_EQ(chown(host.HostPath("C:\\FILES").c_str(), kOwner, kOwner), 0);
  Fill({kB});
  auto end = CatchProgramEnd([] { SaveListing("C:\\FILES\\", 1, false); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 5);
  auto append = CatchProgramEnd([] { AppendEntryLine("C:\\FILES\\", kC); });
  ASSERT_TRUE(append);
  EXPECT_EQ(append->code, 5);
  EXPECT_EQ(host.ReadFile(precious), "not a listing\r\n");
  EXPECT_FALSE(host.Exists("C:\\FILES\\SFFILES.BAK"));
  EXPECT_TRUE(OtherFiles(host.HostPath("C:\\ELSEWHERE"), {"PRECIOUS"}).empty());

  // A file of the link's owner is written as ever.
  ASSERT_EQ(chown(precious.c_str(), kOwner, kOwner), 0);
  SaveListing("C:\\FILES\\", 1, false);
  AppendEntryLine("C:\\FILES\\", kC);
  EXPECT_EQ(host.ReadFile(precious), "not a listing\r\n" + kB + "\r\n" + kC + "\r\n");
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(ListingSave, AListingWithSeveralHardLinksIsReplacedUnderItsOwnName) {
  host.WriteFile("C:\\FILES\\SFFILES.BBS", "Head\r\n" + kA + "\r\n");
  host.MakeDir("C:\\COPY");
  // The second name lies in another folder. Writing the listing in place would change that file
  // too, so the save must put a new file under the listing's name alone.
  ASSERT_EQ(link(host.HostPath("C:\\FILES\\SFFILES.BBS").c_str(),
                 host.HostPath("C:\\COPY\\OTHER.BBS").c_str()), 0);
  Fill({kB});
  SaveListing("C:\\FILES\\", 1, false);
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BBS"), "Head\r\n" + kB + "\r\n");
  // The other name keeps the file it named, which is also the backup.
  EXPECT_EQ(host.ReadFile("C:\\COPY\\OTHER.BBS"), "Head\r\n" + kA + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BAK"), "Head\r\n" + kA + "\r\n");
}

TEST_F(ListingSave, AReadOnlyBackupStopsTheSaveBeforeAnythingIsWritten) {
  const std::string listing = "Head\r\n" + kA + "\r\n";
  host.WriteFile("C:\\FILES\\SFFILES.BBS", listing);
  host.WriteFile("C:\\FILES\\SFFILES.BAK", "old backup\r\n");
  const std::string backup = host.HostPath("C:\\FILES\\SFFILES.BAK");
  // On the host, removing a file depends on the rights to its directory, so a mode of 0444 would
  // not by itself prevent it. The save has to honour the mode as DOS honours its read-only
  // attribute, and do so before it touches the listing.
  ASSERT_EQ(chmod(backup.c_str(), 0444), 0);
  Fill({kB});
  auto end = CatchProgramEnd([] { SaveListing("C:\\FILES\\", 1, false); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 5);
  EXPECT_EQ(end->report, "Runtime error 5: cannot erase C:\\FILES\\SFFILES.BAK (" + backup + ")");
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BBS"), listing);
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BAK"), "old backup\r\n");
  EXPECT_TRUE(OtherFiles(host.HostPath("C:\\FILES"), {"SFFILES.BBS", "SFFILES.BAK"}).empty());
  // Writable again, the save goes through.
  ASSERT_EQ(chmod(backup.c_str(), 0644), 0);
  SaveListing("C:\\FILES\\", 1, false);
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BAK"), listing);
}

TEST_F(ListingSave, AnAppendedListingIsCreatedWithTheBoardsOwnership) {
  const std::string dir = host.HostPath("C:\\FILES");
  const bool root = geteuid() == 0;
  // Only root can give a directory away. Without root the test still checks mode and group, but
  // not the owner.
  if (root) {
    ASSERT_EQ(chown(dir.c_str(), 4321, 5432), 0);
  }
  // A new file asks for 0666, and a mask of 026 takes away group write and the others' read and
  // write, which leaves 0640. The mask holds for the whole process, so it is restored before any
  // check can leave the test.
  mode_t old = umask(026);
  AppendEntryLine("C:\\FILES\\", kA);
  umask(old);
  struct stat st, d;
  ASSERT_EQ(stat((dir + "/SFFILES.BBS").c_str(), &st), 0);
  ASSERT_EQ(stat(dir.c_str(), &d), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_gid, d.st_gid);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
  }
}

// The stamp a read takes hashes the bytes as they are read; it must be the
// stamp of the file as it lies, also where the read stops early at a
// Ctrl-Z beyond the first block or learns the line end from a second look.
TEST_F(ListingSave, TheStampOfAReadIsTheStampOfTheFileAsItLies) {
  std::string many;
  for (int i = 0; i < 2000; ++i) many += kA + "\r\n";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"small", "Header\r\n" + kA + "\r\n" + kB + "\r\n"},
      {"Ctrl-Z past the first block", many + "\x1a" + std::string(70000, 'x')},
      {"LF ends, more than a block", std::string(70000, 'h') + "\n" + kA + "\n"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    host.WriteFile("C:\\FILES\\SFFILES.BBS", c.bytes);
    TextReader reader;
    ASSERT_EQ(reader.Open("C:\\FILES\\SFFILES.BBS"), DosCode()) << c.what;
    std::vector<Text> header;
    ListingTable entries;
    bool too_many = false;
    ReadStamp read_as;
    ListingTableLines lines(entries, &header);
    ASSERT_EQ(ReadListing(reader, lines, too_many, read_as), DosCode()) << c.what;
    ReadStamp afresh;
    // This hashes the whole file again through the reader's descriptor, so it has to come before
    // Close. In the Ctrl-Z case the stamp must also cover the 70000 bytes behind the mark, though
    // no line is taken from them.
    ASSERT_EQ(StampOpenFile(reader.fd(), afresh).value, 0) << c.what;
    EXPECT_TRUE(read_as.taken) << c.what;
    EXPECT_EQ(read_as.size, static_cast<off_t>(c.bytes.size())) << c.what;
    EXPECT_EQ(read_as.hash, afresh.hash) << c.what;
    ASSERT_EQ(reader.Close(), DosCode());
  }
}

// A host that appends during every read: the read is stamped at the
// length the file had as it began, and the save carries over every line
// appended after it, those written during the reads included.
TEST_F(ListingSave, AReadThatNeverSettlesIsStampedAtItsLengthAndNothingIsLost) {
  const std::string path = host.HostPath("C:\\FILES\\SFFILES.BBS");
  struct Case {
    const char* what;
    std::string file;
    std::string during_read;  // appended by the host during each read
  } const cases[] = {
      {"whole lines", "Banner\r\n" + kA + "\r\n", kC + "\r\n"},
      // The host writes its lines in two pieces, so that every read starts
      // inside a line: the read must not take half of one.
      {"lines written in pieces", "Banner\r\n" + kA + "\r\n" + kC.substr(0, 20),
       kC.substr(20) + "\r\n" + kC.substr(0, 20)},
  };
  for (const Case& c : cases) {
    host.WriteFile("C:\\FILES\\SFFILES.BBS", c.file);
    std::string appended;
    TextReader reader;
    ASSERT_EQ(reader.Open("C:\\FILES\\SFFILES.BBS"), DosCode());
    // Names the file the table is read from. ReadListing fills in the stamp, which tells the later
    // save how much of the file the table stands for.
    ListingReadAs = ListingSource{reader.host_path(), {}};
    bool too_many = false;
    Listing.Clear();
    // Every read sees the file grow: the host appends as each read begins.
    struct GrowingListing final : ListingLineSink {
      ListingTableLines into{Listing};
      std::function<void()> grow;
      bool grown = false;
      void Header(std::string_view raw) override { Grow(), into.Header(raw); }
      void Entry(std::string_view raw) override { Grow(), into.Entry(raw); }
      void Clear() override { into.Clear(), grown = false; }
      void Grow() {
        if (!grown) grow();
        grown = true;
      }
    } lines;
    lines.grow = [&] {
      const std::string& piece = c.during_read;
      int fd = open(path.c_str(), O_WRONLY | O_APPEND);
      EXPECT_EQ(write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
      close(fd);
      appended += piece;
    };
    ASSERT_EQ(ReadListing(reader, lines, too_many, ListingReadAs.stamp), DosCode()) << c.what;
    ASSERT_EQ(reader.Close(), DosCode());
    EXPECT_TRUE(ListingReadAs.stamp.taken) << c.what;
    // The host finishes the line it was writing.
    if (!c.during_read.ends_with("\r\n")) {
      const std::string rest = kC.substr(20) + "\r\n";
      int fd = open(path.c_str(), O_WRONLY | O_APPEND);
      EXPECT_EQ(write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
      close(fd);
      appended += rest;
    }
    ListingEmpty = Listing.count() == 0;
    // In the second case the file ends in the first 20 characters of C while it is read. That
    // fragment must not turn up as an entry, so each row has to be a whole A or C line.
    for (int i = 1; i <= Listing.count(); ++i)
      EXPECT_TRUE(Listing[i].text.str() == kA || Listing[i].text.str() == kC) << c.what << " " << i;
    EXPECT_EQ(SaveListing("C:\\FILES\\", 1, false), SaveResult::kSaved) << c.what;
    // Everything the host wrote, in the order it wrote it.
    const std::string want = c.file + appended;
    EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BBS"), want) << c.what;
  }
}

TEST_F(ListingSave, AStampIsNotFinishedFromMoreBytesThanItsFileHeld) {
  host.WriteFile("C:\\FILES\\SFFILES.BBS", kA + "\r\n");
  TextReader reader;
  ASSERT_EQ(reader.Open("C:\\FILES\\SFFILES.BBS"), DosCode());
  ReadStamp stamp;
  ASSERT_EQ(StampBeforeRead(reader.fd(), stamp).value, 0);
  ContentHash hash;
  std::string grown = kA + "\r\n" + kB + "\r\n";
  hash.Add(grown.data(), grown.size());
  bool complete = true;
  // The hash covers two lines while the file holds one. That is no error, so the call returns 0,
  // but complete must turn false: such a stamp would describe bytes the file does not have.
  ASSERT_EQ(FinishStamp(reader.fd(), hash, static_cast<off_t>(grown.size()), stamp, complete).value, 0);
  EXPECT_FALSE(complete);
  ASSERT_EQ(reader.Close(), DosCode());
}

// The batch reads a listing's lines into one block and the command line
// into lines of its own; each must find the same header and entry lines as
// the table the browser loads.
TEST_F(ListingSave, TheBatchReadsTheLinesTheTableReads) {
  // The cases cover text after entries and after a Ctrl-Z, LF ends, an empty file, an overlong
  // header with a doubled CR, and a file without entries.
  const std::string cases[] = {
      "Welcome\r\n  to the area\r\n" + kB + "\r\n   continued\r\n" + kA +
          "\r\ntrailer\r\n\x1a" + kC,
      "Unix banner\n" + kA + "\n" + kB + "\n",
      "",
      std::string(300, 'h') + "\r\n" + kC + "\r\r\n" + kA,
      "only a header\r\nand more\r\n",
  };
  for (const std::string& bytes : cases) {
    host.WriteFile("C:\\FILES\\SFFILES.BBS", bytes);
    TextReader table_reader, text_reader;
    ASSERT_EQ(table_reader.Open("C:\\FILES\\SFFILES.BBS"), DosCode());
    ASSERT_EQ(text_reader.Open("C:\\FILES\\SFFILES.BBS"), DosCode());
    std::vector<Text> header;
    ListingTable entries;
    ListingText text;
    bool too_many = false;
    ReadStamp table_stamp, text_stamp;
    ListingTableLines table_lines(entries, &header);
    ASSERT_EQ(ReadListing(table_reader, table_lines, too_many, table_stamp), DosCode());
    ASSERT_EQ(ReadListing(text_reader, text, too_many, text_stamp), DosCode());
    TextReader lines_reader;
    ASSERT_EQ(lines_reader.Open("C:\\FILES\\SFFILES.BBS"), DosCode());
    ListingLines lines;
    ReadStamp lines_stamp;
    ASSERT_EQ(ReadListing(lines_reader, lines, too_many, lines_stamp), DosCode());
    // The prefix records which list a line came from. Without it, an entry wrongly taken as the
    // last header line would give the same sequence.
    std::vector<std::string> want, got;
    for (const Text& line : header) want.push_back("header " + line.str());
    for (int i = 1; i <= entries.count(); ++i) want.push_back("entry " + entries[i].text.str());
    for (std::string_view line : text.header) got.push_back("header " + std::string(line));
    for (std::string_view line : text.entries) got.push_back("entry " + std::string(line));
    EXPECT_EQ(got, want) << bytes;
    // The command line's lines, too (what it drops comes after).
    got.clear();
    for (const Text& line : lines.header) got.push_back("header " + line.str());
    for (const Text& line : lines.entries) got.push_back("entry " + line.str());
    EXPECT_EQ(got, want) << bytes;
  }
}
