#include "files/sorting_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/listing.h"
#include "platform/terminal/console.h"
#include "support/host_builder.h"
#include "support/screen_harness.h"

namespace {

void Fill(const std::vector<std::string>& lines) {
  Listing.Clear();
  for (const std::string& line : lines) Listing.Append(line);
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 1; i <= Listing.count(); ++i) {
    std::string name = Listing[i].text.str().substr(0, 12);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    names.push_back(name);
  }
  return names;
}

class SortingBox : public ScreenHarness {};

}  // namespace

TEST_F(SortingBox, NameSortRestoresCursorAndColours) {
  Window(2, 6, 79, 19);
  TextColor(14);
  TextBackground(1);
  GotoXY(5, 4);
  uint8_t attr = TextAttr();
  Fill({EntryLine("B", 1, "01-01-96", ""), EntryLine("A", 1, "01-01-96", "")});
  SortByName(Listing, 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 4);
  EXPECT_EQ(TextAttr(), attr);
}

TEST_F(SortingBox, NameSortShowsTheBlinkingBoxWhileSorting) {
  Window(2, 6, 79, 19);
  Fill({EntryLine("B", 1, "01-01-96", ""), EntryLine("A", 1, "01-01-96", "")});
  SortByName(Listing, 2);
  ASSERT_EQ(keys.presents(), 1);
  const ScreenCells& frame = keys.last_frame();
  std::string shown;
  for (int column = 33; column < 33 + 15; ++column) {
    shown += static_cast<char>(frame[CellIndex(column, 12)].ch);
    EXPECT_EQ(frame[CellIndex(column, 12)].attr, 240) << column;
  }
  EXPECT_EQ(shown, "    Sorting    ");
  EXPECT_NE(frame[CellIndex(48, 12)].attr, 240);
  // The saved row is the one the buffer primitives anchor at, the cursor's
  // window position read as a screen position; the box itself stays until
  // the file browser redraws its list, as it always does after a sort.
  EXPECT_EQ(ScreenText(12, 33, 47), "    Sorting    ");
}
