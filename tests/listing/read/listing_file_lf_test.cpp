// Listings written by Unix tools, with LF line ends and no CR at all: every
// line is kept when the listing is loaded, saved, sorted or appended to.
#include <gtest/gtest.h>

#include "areas/sort_all_areas.h"
#include "files/listing_load.h"
#include "listing/listing.h"
#include "listing/listing_save.h"
#include "records/area_table.h"
#include "records/node_record.h"
#include "support/host_builder.h"
#include "support/host_screen.h"

namespace {

// The entries run downward, from F50.ZIP with size 1050 to F01.ZIP with size 1001. A load that
// changed their order, or a sort that did nothing, would show.
class LfListingTest : public HostScreenTest {
 protected:
  void SetUp() override {
    HostScreenTest::SetUp();
    host.WriteAreas({{"Unix", "C:\\U\\"}});
    for (int i = 50; i >= 1; --i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%02d.ZIP", i);
      entries.push_back(EntryLine(name, 1000 + i, "01-01-96", "File " + std::to_string(i)));
    }
  }
  // The end is put after every line, the last one included, so the result can be followed directly
  // by more lines.
  std::string Joined(const std::vector<std::string>& lines, const char* end) {
    std::string s;
    for (const std::string& line : lines) s += line + end;
    return s;
  }
  std::vector<std::string> entries;  // F50 down to F01
};

}  // namespace

TEST_F(LfListingTest, FiftyEntriesAreLoadedAndSavedWithCrLf) {
  host.WriteFile("C:\\U\\SFFILES.BBS", "Banner\nSecond line\n" + Joined(entries, "\n"));
  LoadAreaTable();
  ASSERT_EQ(LoadListing(0), LoadResult::kLoaded);
  ASSERT_EQ(Listing.count(), 50);
  // Listing counts from 1 and the vector from 0, so row 1 is compared with entries[0], which is
  // F50.
  for (int i = 1; i <= 50; ++i) EXPECT_EQ(Listing[i].text.str(), entries[i - 1]) << i;
  SaveListing("C:\\U\\", 1, false);
  EXPECT_EQ(host.ReadFile("C:\\U\\SFFILES.BBS"),
            "Banner\r\nSecond line\r\n" + Joined(entries, "\r\n"));
  FreeListing(Listing.count());
}

TEST_F(LfListingTest, TheBatchSortKeepsEveryLine) {
  host.WriteFile("C:\\U\\SFFILES.BBS", "Banner\n" + Joined(entries, "\n"));
  LoadAreaTable();
  SortAllAreas();
  // Reading the vector backwards gives F01 up to F50, the order expected of the sort. The rewrite
  // also turns LF into CR LF.
  std::vector<std::string> sorted(entries.rbegin(), entries.rend());
  EXPECT_EQ(host.ReadFile("C:\\U\\SFFILES.BBS"), "Banner\r\n" + Joined(sorted, "\r\n"));
}

TEST_F(LfListingTest, AnAppendedEntryEndsInLfAndIsReadBack) {
  host.WriteFile("C:\\U\\SFFILES.BBS", "Banner\n" + Joined(entries, "\n"));
  std::string added = EntryLine("NEW.ZIP", 512, "02-02-02", "Moved in");
  AppendEntryLine("C:\\U\\", Text(added));
  // Unlike a save, an append leaves the existing bytes alone and takes over their LF, so the file
  // does not end up with mixed line ends. The reload then finds 51 entries, the new one last.
  EXPECT_EQ(host.ReadFile("C:\\U\\SFFILES.BBS"), "Banner\n" + Joined(entries, "\n") + added + "\n");
  LoadAreaTable();
  ASSERT_EQ(LoadListing(0), LoadResult::kLoaded);
  ASSERT_EQ(Listing.count(), 51);
  EXPECT_EQ(Listing[51].text.str(), added);
  FreeListing(Listing.count());
}
