// The status rows the selectors paint in every wait follow every change of
// what they show: the area under the bar, its sort kind and directory, the
// number of areas; the file selector's area name, entry and tag counts.
#include "areas/area_status.h"

#include <gtest/gtest.h>

#include "files/file_list.h"
#include "files/file_status.h"
#include "listing/listing.h"
#include "records/area_table.h"
#include "records/current_area.h"
#include "support/screen_harness.h"

namespace {

class StatusRows : public ScreenHarness {
 protected:
  void SetUp() override {
    ScreenHarness::SetUp();
    AreaTable = {FileArea{Text("C:\\ONE\\"), 0, kSortAlpha}, FileArea{Text("C:\\TWO\\"), 0, kSortDate}};
    AreaNameTable = {Text("One"), Text("Two")};
    LastAreaIndex = 1;
  }
  void TearDown() override {
    FreeAreaTable();
    LastAreaIndex = -1;
    ScreenHarness::TearDown();
  }
  static std::string Trimmed(int row) {
    std::string text = ScreenText(row, 2, 79);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
};

}  // namespace

TEST_F(StatusRows, TheAreaRowsFollowTheAreaItsSortKindAndItsDirectory) {
  AreaStatusLine(0);
  EXPECT_EQ(Trimmed(2), "Sort Type: ALPHA");
  EXPECT_EQ(Trimmed(23), "Area 1 of 2 - C:\\ONE\\");
  AreaStatusLine(1);
  EXPECT_EQ(Trimmed(2), "Sort Type: DATE");
  EXPECT_EQ(Trimmed(23), "Area 2 of 2 - C:\\TWO\\");
  AreaTable[1].sort_kind = kSortSize;
  AreaTable[1].path = "C:\\NEW\\";
  AreaStatusLine(1);
  EXPECT_EQ(Trimmed(2), "Sort Type: SIZE");
  EXPECT_EQ(Trimmed(23), "Area 2 of 2 - C:\\NEW\\");
  AreaTable.push_back(FileArea{Text("C:\\NEW\\"), 0, kSortSize});
  LastAreaIndex = 2;
  AreaStatusLine(1);
  EXPECT_EQ(Trimmed(23), "Area 2 of 3 - C:\\NEW\\");
}

TEST_F(StatusRows, TheFileRowsFollowTheAreaTheEntryAndTheTags) {
  Listing.Clear();
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) Listing.Append(Text(name));
  ListingEmpty = false;
  CurrentAreaName = "Uploads";
  TaggedCount = 0;
  ShowFileStatus(1, Text());
  EXPECT_EQ(Trimmed(21), "Uploads");
  EXPECT_EQ(Trimmed(23), "File # 1 of 3    Tagged : 0");
  ShowFileStatus(2, Text());
  EXPECT_EQ(Trimmed(23), "File # 2 of 3    Tagged : 0");
  TaggedCount = 2;
  ShowFileStatus(2, Text());
  EXPECT_EQ(Trimmed(23), "File # 2 of 3    Tagged : 2");
  CurrentAreaName = "Games";
  Listing.Append(Text("D.ZIP"));
  ShowFileStatus(2, Text());
  EXPECT_EQ(Trimmed(21), "Games");
  EXPECT_EQ(Trimmed(23), "File # 2 of 4    Tagged : 2");
  TaggedCount = 0;
  Listing.Clear();
}
