// The host appending uploads to a listing while --toss lists 500 pairs in
// it: every line the host wrote is kept, and every pair is listed once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/append_race.h"
#include "support/host_builder.h"
#include "support/run_binary.h"
#include "support/toss_board.h"

namespace {

TEST(TossAppendRace, NoLineTheHostAppendsIsLostDuringAToss) {
  HostBuilder host;
  TossBoard board(host);
  constexpr int kPairs = 500;
  for (int i = 0; i < kPairs; ++i) {
    const std::string name = "T" + std::to_string(100000 + i) + ".ZIP";
    board.WritePair("T" + std::to_string(100000 + i) + ".TIC", name, "file " + name, "FOO",
                    "Tossed");
  }
  BinaryOutcome run;
  const AppendRaceResult race = RaceAppends({host.HostPath("C:\\ONE\\SFFILES.BBS")}, [&] {
    run = RunBinary(ORVANTO_BINARY, host.root(), {"--toss", board.inbound()}, {});
  });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_GT(race.written, 0);
  EXPECT_EQ(race.missing, 0) << race.first_missing;
  const std::string listing = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  for (int i = 0; i < kPairs; ++i) {
    const std::string name = "\r\nT" + std::to_string(100000 + i) + ".ZIP ";
    const std::size_t at = listing.find(name);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_EQ(listing.find(name, at + 1), std::string::npos) << name;
  }
  // The TICs are kept for an undo, in the folder no DOS view shows.
  EXPECT_EQ(TossBoard::Names(board.inbound()), std::vector<std::string>{".orvanto-kept"});
}

}  // namespace
