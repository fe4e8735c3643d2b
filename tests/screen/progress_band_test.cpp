#include "screen/progress_band.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/screen_harness.h"
#include "text/format.h"

namespace {

using Figure = ProgressBand::Figure;

TEST(ProgressText, ReadsAsTheBandShowsIt) {
  struct Case {
    const char* label;
    Figure figure;
    uint64_t done, total;
    const char* text;
  };
  const Case cases[] = {
      {"Copying TELIX351.ZIP", Figure::kPercent, 42, 100, "Copying TELIX351.ZIP  42%"},
      {"Copying A.ZIP", Figure::kPercent, 0, 0, "Copying A.ZIP  100%"},
      {"Copying A.ZIP", Figure::kPercent, 1, 3, "Copying A.ZIP  33%"},
      {"Deleting", Figure::kCount, 1200, 10000, "Deleting 1,200 of 10,000"},
      {"Deleting", Figure::kCount, 5, 12, "Deleting 5 of 12"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressText(c.label, c.figure, c.done, c.total).str(), c.text) << c.text;
}

class ProgressBandTest : public ScreenHarness {};

TEST_F(ProgressBandTest, QuietForHalfASecondThenAtMostTenTimesASecondThenPutBack) {
  FillWithPattern();
  const std::string before = ScreenText(4);
  int presents = keys.presents();
  {
    ProgressBand band("Deleting", Figure::kCount);
    band.Advanced(1, 10);
    AdvanceFixedClock(499);
    band.Advanced(2, 10);
    EXPECT_EQ(ScreenText(4), before);
    EXPECT_EQ(keys.presents(), presents);
    AdvanceFixedClock(1);
    band.Advanced(3, 10);
    EXPECT_EQ(ScreenText(4), CentreText("Deleting 3 of 10", 80, ' ').str());
    EXPECT_EQ(FrameText(keys.last_frame(), 4, 1, 80), ScreenText(4));  // sent at once
    AdvanceFixedClock(99);
    band.Advanced(4, 10);
    EXPECT_EQ(ScreenText(4), CentreText("Deleting 3 of 10", 80, ' ').str());
    AdvanceFixedClock(1);
    band.Advanced(5, 10);
    EXPECT_EQ(ScreenText(4), CentreText("Deleting 5 of 10", 80, ' ').str());
    EXPECT_EQ(AttrAt(1, 4), 0x1F);  // White on Blue
  }
  EXPECT_EQ(ScreenText(4), before);
  EXPECT_EQ(FrameText(keys.last_frame(), 4, 1, 80), before);
}

}  // namespace
