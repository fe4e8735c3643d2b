/*
 * Runs LoadListing on listings written to disk and checks which lines become entries, how missing,
 * oversized and unreadable listings end, and that SaveListing writes back to the file that was
 * loaded. The tests set up an area table, load by an index that counts from 0, and read the
 * outcome from the shared Listing, ListingEmpty and AreaTable. A load empties the area table, so a
 * second load in one test needs LoadAreaTable first. Where a load is refused with a box, the key
 * that closes it must be queued before the call.
 */
#include "files/listing_load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "listing/listing.h"
#include "listing/read/listing_file.h"
#include "listing/listing_save.h"
#include "platform/seam/file_ops.h"
#include "platform/terminal/console.h"
#include "records/area_table.h"
#include "records/node_record.h"
#include "support/host_builder.h"
#include "support/host_screen.h"

namespace {

const std::string kA = EntryLine("FILE.ZIP", 512, "05-17-96", "A file");
const std::string kBig = EntryLine("FILE.ZIP", 1234567, "05-17-96", "Big file");
const std::string kHyphen = EntryLine("MY-FILE.ZIP", 512, "05-17-96", "Hyphen");
// Has the name of kHyphen but a size of two digits, and the loader is expected not to take it as
// an entry.
const std::string kHyphenSmall = EntryLine("MY-FILE.ZIP", 42, "05-17-96", "Not an entry");

class LoadListingTest : public HostScreenTest {
 protected:
  // The table is read from what WriteAreas has just written, so the order matters.
  void Areas(const std::vector<HostArea>& areas) {
    host.WriteAreas(areas);
    LoadAreaTable();
  }
  // Listing counts from 1, unlike the vector returned.
  std::vector<std::string> Entries() {
    std::vector<std::string> lines;
    for (int i = 1; i <= Listing.count(); ++i) lines.push_back(Listing[i].text.str());
    return lines;
  }
};

}  // namespace

TEST_F(LoadListingTest, KeepsEntryLinesInFileOrderUntagged) {
  Areas({{"Files", "C:\\FILES\\"}});
  std::string long_line = kA + std::string(300, 'd');
  host.WriteListing("C:\\FILES\\SFFILES.BBS", {"Banner", "  --- second banner line ---"},
                    {kA, "                                 continued", kBig, kHyphen,
                     kHyphenSmall, long_line, "Trailer"},
                    true);
  // Adds a perfectly good entry line behind the end mark; if the loader read past the mark, a
  // fifth entry would turn up below.
  host.WriteFile("C:\\FILES\\SFFILES.BBS",
                 host.ReadFile("C:\\FILES\\SFFILES.BBS") + kA + "after ctrl-z\r\n");
  ASSERT_EQ(LoadListing(0), LoadResult::kLoaded);
  // Of the seven lines written, the continuation, the small hyphen line and the trailer are
  // dropped. The long line is held cut to 255 characters.
  EXPECT_EQ(Entries(), (std::vector<std::string>{kA, kBig, kHyphen, long_line.substr(0, 255)}));
  for (int i = 1; i <= Listing.count(); ++i) EXPECT_EQ(Listing[i].tagged, 0);
  EXPECT_FALSE(ListingEmpty);
  EXPECT_TRUE(AreaTable.empty());
  FreeListing(Listing.count());
  EXPECT_EQ(Listing.count(), 0);
}

TEST_F(LoadListingTest, OnlyHeaderLinesOrAMissingFileGiveThePlaceholder) {
  Areas({{"Banner", "C:\\B\\"}, {"New", "C:\\N\\"}});
  host.WriteListing("C:\\B\\SFFILES.BBS", {"Banner only"}, {});
  host.MakeDir("C:\\N");
  ASSERT_EQ(LoadListing(0), LoadResult::kLoaded);
  // The placeholder is itself an entry, so the count is 1 for an empty area; ListingEmpty is what
  // tells it from a real one.
  EXPECT_EQ(Entries(), std::vector<std::string>{"[No Files Found]"});
  EXPECT_TRUE(ListingEmpty);
  LoadAreaTable();
  ASSERT_EQ(LoadListing(1), LoadResult::kLoaded);
  EXPECT_TRUE(ListingEmpty);
  // Created under the name DOS would give it.
  EXPECT_TRUE(host.Exists("C:\\N\\SFFILES.BBS"));
  // The new file has no bytes: the placeholder lives in memory and is not written out.
  EXPECT_EQ(host.ReadFile("C:\\N\\SFFILES.BBS"), "");
}

TEST_F(LoadListingTest, CdRomAreaReadsItsNumberedListing) {
  Areas({{"One", "C:\\ONE\\"}, {"CD", "E:\\", true}});
  // Index 1 reads SFFILES.2: the listing's number is the index plus one, and its folder is not the
  // area's own path.
  host.WriteListing("C:\\CDLISTS\\SFFILES.2", {}, {kA});
  ASSERT_EQ(LoadListing(1), LoadResult::kLoaded);
  EXPECT_EQ(Entries(), std::vector<std::string>{kA});
}

TEST_F(LoadListingTest, MissingDirectoryShowsTheErrorBox) {
  Areas({{"Gone", "C:\\GONE\\"}});
  keys.AddChar(' ');
  // Taken before the box appears, so the comparison after the load proves that the box put back
  // what it covered.
  ScreenCells before = TextBuffer();
  EXPECT_EQ(LoadListing(0), LoadResult::kDirectoryMissing);
  EXPECT_TRUE(AreaTable.empty());
  EXPECT_FALSE(host.Exists("C:\\GONE"));
  EXPECT_TRUE(keys.script_done());
  EXPECT_EQ(ScreenDifferences(before, TextBuffer()), "");
  std::string shown;
  // Joins the rows of the last frame into one string, so the text is found wherever the box
  // stands.
  for (int row = 1; row <= 25; ++row)
    for (int c = 1; c <= 80; ++c) shown += static_cast<char>(keys.last_frame()[CellIndex(c, row)].ch);
  EXPECT_NE(shown.find("C:\\GONE\\"), std::string::npos);
  EXPECT_NE(shown.find("Does Not Exist!"), std::string::npos);
}

TEST_F(LoadListingTest, MoreEntriesThanTheListingHoldsAreRefusedWhole) {
  Areas({{"Huge", "C:\\H\\"}});
  std::string bytes;
  // The loop includes kCapacity itself, which gives one line more than the table holds.
  for (int i = 0; i <= ListingTable::kCapacity; ++i) bytes += kA + "\r\n";
  host.WriteFile("C:\\H\\SFFILES.BBS", bytes);
  keys.AddChar(' ');
  EXPECT_EQ(LoadListing(0), LoadResult::kTooManyEntries);
  EXPECT_EQ(Listing.count(), 0);
  EXPECT_EQ(host.ReadFile("C:\\H\\SFFILES.BBS"), bytes);
}

// A file larger than a listing can be is refused as one of too many
// entries is: nothing of it loaded (or read), the box said, the file kept.
TEST_F(LoadListingTest, AFileLargerThanAListingCanBeIsRefusedWhole) {
  Areas({{"Huge", "C:\\H\\"}});
  host.WriteFile("C:\\H\\SFFILES.BBS", kA + "\r\n");
  const std::string path = host.HostPath("C:\\H\\SFFILES.BBS");
  // Lengthens the file to one byte past the limit, filling with zero bytes. The good entry in
  // front would give a count of 1 if any part were loaded.
  ASSERT_EQ(truncate(path.c_str(), kMostListingBytes + 1), 0);
  keys.AddChar(' ');
  EXPECT_EQ(LoadListing(0), LoadResult::kTooLarge);
  EXPECT_EQ(Listing.count(), 0);
  EXPECT_TRUE(keys.script_done());
  std::string shown;
  for (int row = 1; row <= 25; ++row)
    for (int c = 1; c <= 80; ++c) shown += static_cast<char>(keys.last_frame()[CellIndex(c, row)].ch);
  EXPECT_NE(shown.find("C:\\H\\SFFILES.BBS"), std::string::npos);
  EXPECT_NE(shown.find("Is Too Large To Load!"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, kMostListingBytes + 1);
  EXPECT_EQ(host.ReadFile(path).substr(0, kA.size()), kA);
}

TEST_F(LoadListingTest, TenThousandAndMoreEntriesAreAllHeld) {
  Areas({{"Big", "C:\\BIG\\"}});
  std::string bytes;
  // Must stay within ListingTable::kCapacity, or the load would be refused.
  for (int i = 0; i < 12000; ++i) bytes += kA + "\r\n";
  host.WriteFile("C:\\BIG\\SFFILES.BBS", bytes);
  ASSERT_EQ(LoadListing(0), LoadResult::kLoaded);
  EXPECT_EQ(Listing.count(), 12000);
  FreeListing(Listing.count());
}

TEST_F(LoadListingTest, LoadAndSaveUseTheSameFileWhereTwoSpellingsExist) {
  Areas({{"Both", "C:\\B\\"}});
  host.WriteListing("C:\\B\\SFFILES.BBS", {"Upper"}, {kA});
  // The two files hold different entries, so a load or save that picked the wrong spelling shows
  // in the bytes.
  host.WriteListing("C:\\B\\sffiles.bbs", {"Lower"}, {kBig});
  ASSERT_EQ(LoadListing(0), LoadResult::kLoaded);
  EXPECT_EQ(Entries(), std::vector<std::string>{kA});
  SaveListing("C:\\B\\", 1, false);
  EXPECT_EQ(host.ReadFile("C:\\B\\SFFILES.BBS"), "Upper\r\n" + kA + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\B\\sffiles.bbs"), "Lower\r\n" + kBig + "\r\n");
}

TEST_F(LoadListingTest, AReadOnlyListingIsLoadedAndASaveKeepsItsPermissions) {
  Areas({{"Locked", "C:\\L\\"}});
  host.WriteListing("C:\\L\\SFFILES.BBS", {"Banner"}, {kBig, kA});
  std::string path = host.HostPath("C:\\L\\SFFILES.BBS");
  chmod(path.c_str(), 0444);
  ASSERT_EQ(LoadListing(0), LoadResult::kLoaded);
  EXPECT_EQ(Entries(), (std::vector<std::string>{kBig, kA}));
  EXPECT_EQ(host.ReadFile("C:\\L\\SFFILES.BBS"), "Banner\r\n" + kBig + "\r\n" + kA + "\r\n");
  // Gives the save a new order to write; without the swap, a save that did nothing would pass.
  std::swap(Listing[1], Listing[2]);
  SaveListing("C:\\L\\", 1, false);
  EXPECT_EQ(host.ReadFile("C:\\L\\SFFILES.BBS"), "Banner\r\n" + kA + "\r\n" + kBig + "\r\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits, so 0444 must survive the save
  // exactly.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// The listing is there under another spelling of its case, in a directory
// whose names cannot be read (as one that may be entered but not listed):
// the lookup is an error, never taken for a listing that is not there, which
// would be made anew beside the real one.
TEST_F(LoadListingTest, AListingThatCannotBeLookedUpIsNeverMadeAnewBesideIt) {
  Areas({{"Files", "C:\\FILES\\"}});
  host.WriteListing("C:\\FILES\\sffiles.bbs", {"Banner"}, {kA});
  const std::string bytes = host.ReadFile("C:\\FILES\\sffiles.bbs");
  // Set only after the listing is written and its bytes are noted, so the fault meets the load and
  // not the setup.
  file_faults::FailEvery(FileOp::kRead, Errno(EACCES));
  try {
    LoadListing(0);
    ADD_FAILURE() << "loaded without its names read";
  } catch (const ProgramEnded& end) {
    // The load ends the program by throwing: EACCES comes out as runtime error 5, and a normal
    // return is counted as a failure above.
    EXPECT_EQ(end.code, 5);
    // Searching backwards from position 0 tests for a prefix, so whatever follows in the report is
    // left open.
    EXPECT_EQ(end.report.rfind("Runtime error 5: cannot open C:\\FILES\\SFFILES.BBS", 0), 0u)
        << end.report;
  }
  file_faults::Reset();
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(host.HostPath("C:\\FILES")))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"sffiles.bbs"});
  EXPECT_EQ(host.ReadFile("C:\\FILES\\sffiles.bbs"), bytes);
}
