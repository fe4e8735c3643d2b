// The host appends uploads while listings are rewritten: no line it
// appends may be lost, neither by the batch sort nor by a save.
#include <gtest/gtest.h>

#include "listing/listing.h"
#include "listing/listing_save.h"
#include "platform/durable/writer_watch.h"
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

// Entry lines appended to a listing (a move's) while the host appends to
// it too: every line of either writer is there once, whole.
TEST_F(AppendRace, LinesAppendedBesideTheHostLeaveEveryLineWhole) {
  host.WriteListing("C:\\MOVED\\SFFILES.BBS", {"Area banner"}, {});
  const std::string listing = host.HostPath("C:\\MOVED\\SFFILES.BBS");
  std::vector<std::string> ours;
  for (int i = 0; i < 1000; ++i)
    ours.push_back(
        EntryLine("M" + std::to_string(100000 + i) + ".ZIP", 1000 + i, "01-02-96", "Moved in"));
  AppendRaceResult race = RaceAppends({listing}, [&] {
    for (const std::string& line : ours) AppendEntryLine("C:\\MOVED\\", Text(line));
  });
  EXPECT_GT(race.written, 0);
  EXPECT_EQ(race.missing, 0) << race.first_missing;
  const std::string file = host.ReadFile("C:\\MOVED\\SFFILES.BBS");
  for (const std::string& line : ours) {
    std::size_t at = file.find("\r\n" + line + "\r\n");
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_EQ(file.find("\r\n" + line + "\r\n", at + 1), std::string::npos) << line;
  }
}
