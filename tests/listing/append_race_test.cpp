// The host appends uploads while listings are rewritten: no line it
// appends may be lost, neither by the batch sort nor by a save.
#include <gtest/gtest.h>

#include "platform/durable_files.h"
#include "records/node_record.h"
#include "support/append_race.h"
#include "support/host_builder.h"
#include "support/host_screen.h"

namespace {

class AppendRace : public HostScreenTest {
 protected:
  void TearDown() override {
    UseWriterLeases(true);
    HostScreenTest::TearDown();
  }
};

}  // namespace

TEST_F(AppendRace, TheBatchSortOfTwoHundredAreasKeepsEveryAppendedLine) {
  for (int run = 0; run < 3; ++run) {
    AppendRaceResult race = BatchSortRace(host, 200);
    EXPECT_GT(race.written, 0);
    EXPECT_EQ(race.missing, 0) << "run " << run << ": " << race.first_missing;
    host.Remove("C:\\RACE");
  }
}

TEST_F(AppendRace, RepeatedSavesKeepEveryAppendedLine) {
  for (int run = 0; run < 2; ++run) {
    AppendRaceResult race = SaveRace(host, 30);
    EXPECT_GT(race.written, 0);
    EXPECT_EQ(race.missing, 0) << "run " << run << ": " << race.first_missing;
    host.Remove("C:\\SAVE");
  }
}

// Where no lease can be had (a listing owned by the host's user), the old
// file is watched for a grace period after the rename instead.
TEST_F(AppendRace, WithoutLeasesTheGracePeriodKeepsEveryAppendedLine) {
  UseWriterLeases(false);
  AppendRaceResult batch = BatchSortRace(host, 200);
  EXPECT_GT(batch.written, 0);
  EXPECT_EQ(batch.missing, 0) << batch.first_missing;
  AppendRaceResult saves = SaveRace(host, 15);
  EXPECT_GT(saves.written, 0);
  EXPECT_EQ(saves.missing, 0) << saves.first_missing;
}
