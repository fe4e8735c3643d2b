// The two status parts both selectors paint in every wait: what they show
// follows every change of what they are made from, at once.
#include "screen/status_row.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/system_info.h"
#include "platform/terminal/console.h"
#include "support/screen_harness.h"

namespace {

class StatusRow : public ScreenHarness {
 protected:
  static std::string Row25() {
    PaintDateMemoryClockRow(false);
    return ScreenText(25, 1, 80);
  }
};

}  // namespace

TEST_F(StatusRow, TheBottomRowFollowsTheDateTheMemoryAndTheClock) {
  const std::string first = Row25();
  EXPECT_EQ(first.substr(0, 48), " Wed. July 3rd, 1996   Free Memory: 412,320     ") << first;
  EXPECT_EQ(first.substr(68, 12), " 1:05 09 pm ");
  EXPECT_EQ(Row25(), first);
  AdvanceFixedClock(500);
  EXPECT_EQ(Row25().substr(68, 12), " 1 05 09 pm ");
  FixFreeMemoryFigure(7'744);
  EXPECT_EQ(Row25().substr(0, 48), " Wed. July 3rd, 1996   Free Memory: 7,744       ");
  AdvanceFixedClock(11 * 3600 * 1000);
  const std::string next_day = Row25();
  EXPECT_EQ(next_day.substr(0, 48), " Thu. July 4th, 1996   Free Memory: 7,744       ") << next_day;
  EXPECT_EQ(next_day.substr(68, 12), "12 05 09 am ");
  // Where a CD-ROM area's mark stands, the clock keeps its column.
  PaintDateMemoryClockRow(true);
  EXPECT_EQ(ScreenText(25, 42, 80), "   <CD-Rom Area>" + std::string(11, ' ') + "12 05 09 am ");
}

TEST_F(StatusRow, TheLampsFollowTheShiftState) {
  auto lamps = [] {
    PaintShiftLamps();
    std::string lit;
    for (int column : {8, 23, 38, 53, 68}) lit += AttrAt(column, 3) == 0x74 ? 'R' : '-';
    return lit;
  };
  EXPECT_EQ(lamps(), "-----");
  keys.SetShiftState(shift_bit::kCapsLock | shift_bit::kAlt);
  EXPECT_EQ(lamps(), "R--R-");
  keys.SetShiftState(shift_bit::kLeftShift | shift_bit::kCtrl | shift_bit::kNumLock);
  EXPECT_EQ(lamps(), "-RR-R");
  keys.SetShiftState(shift_bit::kRightShift);
  EXPECT_EQ(lamps(), "--R--");
}
