// The batch sort goes on past listings it cannot sort and names them: one
// that is not a regular file (which could never be read to its end) and one
// with more entries than the Listing holds, and an area whose directory is
// not there. Areas whose directory holds no listing are passed over
// silently.
#include <gtest/gtest.h>
#include <unistd.h>

#include "areas/sort_all_areas.h"
#include "listing/listing.h"
#include "listing/read/listing_file.h"
#include "records/area_table.h"
#include "records/node_record.h"
#include "support/host_builder.h"
#include "support/host_screen.h"
#include "support/nonregular_files.h"

namespace {

const std::string kZed = EntryLine("ZED.ZIP", 900, "01-02-94", "Last by name");
const std::string kAlpha = EntryLine("ALPHA.ZIP", 512, "07-03-03", "First by name");

class SortAllSkipsTest : public HostScreenTest {
 protected:
};

}  // namespace

TEST_F(SortAllSkipsTest, WhatCannotBeSortedIsSkippedNamedAndTheRestSorted) {
  host.WriteAreas({{"Fifo", "C:\\FIFO\\"},
                   {"Sorted", "C:\\OK1\\"},
                   {"Zero", "C:\\ZERO\\"},
                   {"Socket", "C:\\SOCK\\"},
                   {"Dir", "C:\\DIR\\"},
                   {"Huge", "C:\\HUGE\\"},
                   {"Free", "C:\\FREE\\", false, true},
                   {"Gone", "C:\\GONE\\"},
                   {"Sorted too", "C:\\OK2\\"}});
  for (const char* dir : {"C:\\FIFO", "C:\\ZERO", "C:\\SOCK", "C:\\DIR\\SFFILES.BBS", "C:\\FREE"})
    host.MakeDir(dir);
  MakeFifo(host.HostPath("C:\\FIFO\\SFFILES.BBS"));
  MakeSymlink(host.HostPath("C:\\ZERO\\SFFILES.BBS"), "/dev/zero");
  MakeSocket(host.HostPath("C:\\SOCK\\SFFILES.BBS"));
  std::string huge;
  for (int i = 0; i <= ListingTable::kCapacity; ++i) huge += kZed + "\r\n";
  host.WriteFile("C:\\HUGE\\SFFILES.BBS", huge);
  host.WriteListing("C:\\OK1\\SFFILES.BBS", {"Banner"}, {kZed, kAlpha});
  host.WriteListing("C:\\OK2\\SFFILES.BBS", {}, {kZed, kAlpha});
  // Left by killed ORVANTOs: they go from an area passed over as from one
  // sorted.
  const std::vector<std::string> stale = {"C:\\OK1\\.orvanto-new-999999-1",
                                          "C:\\HUGE\\.orvanto-move-999999-2"};
  for (const std::string& path : stale) host.WriteFile(path, "partial");
  ReadNodeRecord();
  LoadAreaTable();

  // An open area's listing stays as it was, whatever the batch reads.
  ::Listing.Clear();
  ::Listing.Append("OPEN.ZIP      0,001  01-01-96  The open area");
  std::vector<AreaSkip> skipped = SortAllAreas();

  EXPECT_EQ(host.ReadFile("C:\\OK1\\SFFILES.BBS"), "Banner\r\n" + kAlpha + "\r\n" + kZed + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\OK2\\SFFILES.BBS"), kAlpha + "\r\n" + kZed + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\HUGE\\SFFILES.BBS"), huge);
  for (const char* dir : {"C:\\FIFO\\", "C:\\ZERO\\", "C:\\SOCK\\", "C:\\DIR\\", "C:\\HUGE\\",
                          "C:\\FREE\\"})
    EXPECT_FALSE(host.Exists(std::string(dir) + "SFFILES.BAK")) << dir;
  EXPECT_EQ(SkippedAreasReport(skipped),
            "orvanto: area 1 skipped: C:\\FIFO\\SFFILES.BBS is not a regular file\n"
            "orvanto: area 3 skipped: C:\\ZERO\\SFFILES.BBS is not a regular file\n"
            "orvanto: area 4 skipped: C:\\SOCK\\SFFILES.BBS is not a regular file\n"
            "orvanto: area 5 skipped: C:\\DIR\\SFFILES.BBS is not a regular file\n"
            "orvanto: area 6 skipped: C:\\HUGE\\SFFILES.BBS holds more than 32767 entries\n"
            "orvanto: area 8 skipped: C:\\GONE\\ cannot be reached (" +
                host.HostPath("C:\\GONE") + ": no such directory)\n");
  for (const std::string& path : stale) EXPECT_FALSE(host.Exists(path)) << path;
  ASSERT_EQ(skipped.size(), 6u);
  EXPECT_EQ(skipped[4].reason, SkipReason::kTooManyEntries);
  ASSERT_EQ(::Listing.count(), 1);
  EXPECT_EQ(::Listing[1].text, "OPEN.ZIP      0,001  01-01-96  The open area");
  ::Listing.Clear();
}

// A listing larger than a listing can be is passed over unread and named,
// as one of too many entries is; the other areas are sorted.
TEST_F(SortAllSkipsTest, AListingLargerThanAListingCanBeIsSkippedAndNamed) {
  host.WriteAreas({{"Large", "C:\\LARGE\\"}, {"Sorted", "C:\\OK\\"}});
  host.WriteListing("C:\\LARGE\\SFFILES.BBS", {}, {kZed, kAlpha});
  const std::string large = host.HostPath("C:\\LARGE\\SFFILES.BBS");
  ASSERT_EQ(truncate(large.c_str(), kMostListingBytes + 1), 0);
  host.WriteListing("C:\\OK\\SFFILES.BBS", {}, {kZed, kAlpha});
  LoadAreaTable();
  std::vector<AreaSkip> skipped = SortAllAreas();
  EXPECT_EQ(SkippedAreasReport(skipped),
            "orvanto: area 1 skipped: C:\\LARGE\\SFFILES.BBS is larger than 64 MiB\n");
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].reason, SkipReason::kTooLarge);
  EXPECT_EQ(host.ReadFile("C:\\OK\\SFFILES.BBS"), kAlpha + "\r\n" + kZed + "\r\n");
  EXPECT_EQ(host.ReadFile(large).substr(0, kZed.size()), kZed);
  EXPECT_EQ(host.ReadFile(large).size(), static_cast<std::size_t>(kMostListingBytes + 1));
  EXPECT_FALSE(host.Exists("C:\\LARGE\\SFFILES.BAK"));
}

TEST_F(SortAllSkipsTest, EachRunReportsOnlyItsOwnSkips) {
  host.WriteAreas({{"Fifo", "C:\\FIFO\\"}});
  host.MakeDir("C:\\FIFO");
  MakeFifo(host.HostPath("C:\\FIFO\\SFFILES.BBS"));
  LoadAreaTable();
  EXPECT_EQ(SortAllAreas().size(), 1u);
  host.Remove("C:\\FIFO\\SFFILES.BBS");
  EXPECT_TRUE(SortAllAreas().empty());
}
